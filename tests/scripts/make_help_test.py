#!/usr/bin/env python3
"""scripts/make_help.py: heading anchors as GitHub makes them, index keywords, links between
pages and to folders, and a contents tree that survives pages missing from SUMMARY.md."""

import os
import sys
import tempfile
import unittest
import xml.etree.ElementTree as etree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
import make_help  # noqa: E402


def write(root, files):
    for name, text in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)


class GithubSlug(unittest.TestCase):
    def test_anchors_match_githubs(self):
        cases = [
            ("Data types and literals", "data-types-and-literals"),
            ("'*)' (end of comment) expected", "-end-of-comment-expected"),
            ("TON / TOF", "ton--tof"),
            ("R_TRIG and F_TRIG", "r_trig-and-f_trig"),
            ("Größe über alles", "größe-über-alles"),
            ("Modifier \"(\" not allowed with", "modifier--not-allowed-with"),
        ]
        for text, slug in cases:
            self.assertEqual(make_help.github_slug(text), slug, text)


class Build(unittest.TestCase):
    def build(self, files):
        self.tmp = tempfile.TemporaryDirectory()
        docs = os.path.join(self.tmp.name, "docs")
        out = os.path.join(self.tmp.name, "out")
        write(docs, files)
        os.makedirs(out)
        err = os.path.join(self.tmp.name, "stderr")
        with open(err, "w") as e:
            old, sys.stderr = sys.stderr, e
            try:
                make_help.build(docs, out, "Manual", "1.0")
            finally:
                sys.stderr = old
        with open(err) as e:
            self.warnings = e.read()
        self.out = out
        with open(os.path.join(out, "keywords.txt"), encoding="utf-8") as f:
            self.keywords = [tuple(line.rstrip("\n").split("\t")) for line in f]
        return etree.parse(os.path.join(out, "korvo.qhp")).getroot()

    def html(self, page):
        with open(os.path.join(self.out, "html", page), encoding="utf-8") as f:
            return f.read()

    def tearDown(self):
        self.tmp.cleanup()

    def test_headings_keywords_and_links(self):
        self.build({
            "SUMMARY.md": "- [Home](index.md)\n  - [Ref](ref.md)\n",
            "index.md": "# Home\n\nSee [JMPCN](ref.md#jmpcn) and [the folder](examples/).\n",
            "ref.md": "# Reference\n<!-- keywords: IL, Instruction List -->\n\n"
                      "## `JMPCN`\n<!-- keywords: JMP, JMPC -->\n<!-- keyword: A, with comma -->\n\n"
                      "text\n\n## Notes\n\n#### Deep\n<!-- keywords: Deep keyword -->\n\n"
                      "## Notes\n\ntext\n\n<!-- keywords: Stray -->\n",
            "examples/a.il": "PROGRAM a\nEND_PROGRAM\n",
            "examples/sub/b.il": "PROGRAM b\nEND_PROGRAM\n",
        })
        kw = dict(self.keywords)
        self.assertEqual(kw["Reference"], "ref.html")
        self.assertEqual(kw["IL"], "ref.html")
        self.assertEqual(kw["JMPCN"], "ref.html#jmpcn")
        self.assertEqual(kw["JMPC"], "ref.html#jmpcn")
        self.assertEqual(kw["A, with comma"], "ref.html#jmpcn")
        self.assertNotIn("Deep", kw)  # level 4: no keyword of its own ...
        self.assertEqual(kw["Deep keyword"], "ref.html#deep")  # ... but its comment counts
        self.assertNotIn("Stray", kw)
        self.assertIn("Stray", self.warnings)
        ref = self.html("ref.html")
        self.assertIn('id="notes"', ref)
        self.assertIn('id="notes-1"', ref)  # a repeated heading, as GitHub numbers it
        index = self.html("index.html")
        self.assertIn('href="ref.html#jmpcn"', index)
        self.assertIn('href="examples/index.html"', index)
        listing = self.html("examples/index.html")
        self.assertIn('href="a.il"', listing)
        self.assertIn('href="sub/index.html"', listing)
        self.assertTrue(os.path.isfile(os.path.join(self.out, "html", "examples", "sub", "b.il")))

    def test_missing_pages_leave_the_tree_with_their_children_moved_up(self):
        qhp = self.build({
            "SUMMARY.md": "- [Home](index.md)\n  - [Gone](gone.md)\n    - [Child](child.md)\n  - [Last](last.md)\n",
            "index.md": "# Home\n",
            "child.md": "# Child\n",
            "last.md": "# Last\n",
        })
        root = qhp.find("filterSection/toc/section")
        self.assertEqual(root.get("title"), "Home")
        self.assertEqual([s.get("title") for s in root], ["Child", "Last"])
        self.assertIn("gone.md", self.warnings)
        files = [f.text for f in qhp.iter("file")]
        self.assertIn("html/child.html", files)
        self.assertNotIn("html/gone.html", files)

    def test_a_start_page_beside_the_chapters_gets_the_manuals_root_above_it(self):
        qhp = self.build({
            "SUMMARY.md": "- [Welcome](index.md)\n- [Chapter](chapter.md)\n",
            "index.md": "# Welcome\n",
            "chapter.md": "# Chapter\n",
        })
        root = qhp.find("filterSection/toc/section")
        self.assertEqual((root.get("title"), root.get("ref")), ("Manual", "html/index.html"))
        self.assertEqual([s.get("title") for s in root], ["Welcome", "Chapter"])


if __name__ == "__main__":
    unittest.main()
