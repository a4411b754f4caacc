#!/usr/bin/env python3
"""Builds the manual's HTML pages and the Qt Help project from the Markdown files in docs/.

    make_help.py --docs DIR --out DIR [--title TEXT] [--version X.Y.Z]

Reads DIR/SUMMARY.md (a nested list of links, two spaces per level) for the contents tree and
converts every page it lists to OUT/html/<page>.html. Headings get GitHub-style ids, so the
links between pages work on GitHub and here alike; links to "page.md#anchor" become
"page.html#anchor". Every heading of level 1 to 3 is an index keyword; further keywords for a
heading come from HTML comments on the lines right after it:

    <!-- keywords: JMP, JMPC, JMPCN -->
    <!-- keyword: PROGRAM, FUNCTION or FUNCTION_BLOCK expected -->

("keywords" takes a comma-separated list, "keyword" one keyword verbatim.) Pictures under
DIR/images are copied. Writes OUT/korvo.qhp and OUT/korvo.qhcp for qhelpgenerator, and
OUT/keywords.txt (keyword TAB page#anchor, one a line) for people and scripts.
Needs python3-markdown.
"""

import argparse
import html
import os
import re
import shutil
import sys
import xml.etree.ElementTree as etree
from xml.sax.saxutils import escape, quoteattr

try:
    import markdown
    from markdown.extensions import Extension
    from markdown.extensions.toc import stashedHTML2text, unescape
    from markdown.treeprocessors import Treeprocessor
except ImportError:
    sys.exit("make_help.py: python3-markdown is needed (Debian package python3-markdown)")

NAMESPACE = "org.korvo.manual"
VIRTUAL_FOLDER = "manual"
SUMMARY_ITEM = re.compile(r"^(?P<indent>\s*)[-*+]\s+\[(?P<title>[^\]]+)\]\((?P<link>[^)\s]+)\)")
KEYWORD_COMMENT = re.compile(r"^\s*<!--\s*(?P<kind>keywords?)\s*:(?P<list>.*?)-->\s*$", re.S)

STYLE = """body { font-family: sans-serif; margin: 12px 18px; color: #202020; }
h1 { font-size: 160%; color: #1d4f91; border-bottom: 1px solid #c0c8d4; }
h2 { font-size: 135%; color: #1d4f91; margin-top: 18px; }
h3 { font-size: 115%; color: #2a2a2a; }
code { font-family: monospace; background-color: #f0f2f5; }
pre { font-family: monospace; background-color: #f0f2f5; padding: 6px; border: 1px solid #d8dde4; }
table { border-collapse: collapse; }
th { background-color: #e4e9f0; text-align: left; }
th, td { border: 1px solid #c0c8d4; padding: 3px 6px; }
a { color: #1d5fbf; }
p.nav { margin-top: 24px; border-top: 1px solid #c0c8d4; padding-top: 6px; font-size: 90%; }
"""


def github_slug(text):
    """The anchor GitHub gives a heading: lower case, punctuation dropped, spaces to '-'."""
    s = re.sub(r"[^\w\- ]", "", text.strip().lower())
    return s.replace(" ", "-")


def md_to_html_path(path):
    return path[:-3] + ".html" if path.endswith(".md") else path


def rewrite_link(href, page=None, docs=None, folders=None):
    """page.md#x -> page.html#x for links inside the manual; a link to a folder of the manual
    (as GitHub shows one) goes to the folder's listing page, noted in folders. Links leaving
    the manual stay as they are."""
    if re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", href) or href.startswith(("/", "#")):
        return href
    path, sep, anchor = href.partition("#")
    if docs is not None and path:
        target = os.path.normpath(os.path.join(os.path.dirname(page), path))
        if path.endswith("/") or os.path.isdir(os.path.join(docs, target)):
            folders.add(target)
            return path.rstrip("/") + "/index.html" + sep + anchor
    return md_to_html_path(path) + sep + anchor


class HeadingProcessor(Treeprocessor):
    """Gives every heading its GitHub id, collects headings and their keyword comments and
    rewrites links to other pages."""

    def __init__(self, md, page):
        super().__init__(md)
        self.page = page

    def heading_text(self, el):
        text = "".join(el.itertext()).strip()
        return html.unescape(unescape(stashedHTML2text(text, self.md))).strip()

    def keyword_comment(self, el):
        """Keywords of a paragraph that holds only a keywords comment, else None."""
        if el.tag != "p" or len(el) or not el.text:
            return None
        for i, block in enumerate(self.md.htmlStash.rawHtmlBlocks):
            if el.text.strip() == self.md.htmlStash.get_placeholder(i):
                m = KEYWORD_COMMENT.match(block)
                if not m:
                    return None
                if m.group("kind") == "keyword":
                    return [m.group("list").strip()]
                return [k.strip() for k in m.group("list").split(",") if k.strip()]
        return None

    def run(self, root):
        used = {}
        current = None
        for el in list(root):
            if re.fullmatch(r"h[1-6]", el.tag):
                title = self.heading_text(el)
                slug = github_slug(title)
                n = used.get(slug, 0)
                used[slug] = n + 1
                if n:
                    slug = "%s-%d" % (slug, n)
                el.set("id", slug)
                current = {"level": int(el.tag[1]), "title": title, "id": slug, "keywords": []}
                self.page["headings"].append(current)
                continue
            words = self.keyword_comment(el)
            if words is None:
                current = None  # a keyword comment belongs to the heading right above it
            elif current is not None:
                current["keywords"].extend(words)
            else:
                self.page["warnings"].append("keyword comment %s is not right after a heading" % words)
        for a in root.iter("a"):
            if a.get("href"):
                a.set("href", rewrite_link(a.get("href"), self.page["path"], self.page["docs"], self.page["folders"]))


class HeadingExtension(Extension):
    def __init__(self, page):
        super().__init__()
        self.page = page

    def extendMarkdown(self, md):
        # After the inline patterns (priority 20), like the toc extension.
        md.treeprocessors.register(HeadingProcessor(md, self.page), "korvo_headings", 4)


def read_text(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().replace("\r\n", "\n")


def parse_summary(path):
    """Entries (level, title, link) of SUMMARY.md in order."""
    entries = []
    for line in read_text(path).split("\n"):
        m = SUMMARY_ITEM.match(line)
        if m:
            indent = len(m.group("indent").expandtabs(2))
            entries.append((indent // 2, m.group("title").strip(), m.group("link")))
    return entries


def page_html(title, body, depth, nav):
    up = "../" * depth
    return (
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>%s</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"%sstyle.css\">\n"
        "</head>\n<body>\n%s\n%s</body>\n</html>\n" % (escape(title), up, body, nav)
    )


def nav_html(prev_page, next_page, depth):
    up = "../" * depth
    parts = []
    if prev_page:
        parts.append('<a href="%s%s">&larr; %s</a>' % (up, md_to_html_path(prev_page[0]), escape(prev_page[1])))
    parts.append('<a href="%sindex.html">Contents</a>' % up)
    if next_page:
        parts.append('<a href="%s%s">%s &rarr;</a>' % (up, md_to_html_path(next_page[0]), escape(next_page[1])))
    return '<p class="nav">%s</p>\n' % " &nbsp;|&nbsp; ".join(parts)


def drop_missing(entries, docs):
    """SUMMARY entries without the pages that do not exist; their sub-entries move up a level."""
    kept, dropped = [], []  # dropped: levels of dropped entries still open
    for level, t, link in entries:
        while dropped and dropped[-1] >= level:
            dropped.pop()
        page = link.partition("#")[0]
        if page.endswith(".md") and not os.path.isfile(os.path.join(docs, page)):
            dropped.append(level)
            continue
        kept.append((level - len(dropped), t, link))
    return kept


def folder_listing(html_dir, docs, folder, files):
    """index.html listing the files and subfolders of folder (relative to docs), recursively."""
    for dirpath, dirnames, names in os.walk(os.path.join(docs, folder)):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
        rel = os.path.relpath(dirpath, docs).replace(os.sep, "/")
        target = rel + "/index.html"
        if os.path.exists(os.path.join(html_dir, target)):
            continue
        items = ['<li><a href="%s/index.html">%s/</a></li>' % (escape(d), escape(d)) for d in dirnames]
        items += ['<li><a href="%s">%s</a></li>' % (escape(n), escape(n))
                  for n in sorted(names) if not n.startswith(".") and not n.endswith(".md")]
        body = "<h1>%s</h1>\n<ul>\n%s\n</ul>\n" % (escape(rel + "/"), "\n".join(items))
        depth = rel.count("/") + 1
        up = "../" * depth
        nav = '<p class="nav"><a href="%sindex.html">Contents</a></p>\n' % up
        os.makedirs(os.path.join(html_dir, rel), exist_ok=True)
        with open(os.path.join(html_dir, target), "w", encoding="utf-8") as f:
            f.write(page_html(rel + "/", body, depth, nav))
        files.append(target)


def build(docs, out, title, version):
    summary = os.path.join(docs, "SUMMARY.md")
    if not os.path.isfile(summary):
        sys.exit("make_help.py: %s not found" % summary)
    problems = []
    entries = parse_summary(summary)
    for _, _, link in entries:
        page = link.partition("#")[0]
        if page.endswith(".md") and not os.path.isfile(os.path.join(docs, page)):
            problems.append("%s: listed in SUMMARY.md but missing; left out of the contents" % page)
    entries = drop_missing(entries, docs)
    pages = []  # (md path relative to docs, title) in contents order, each once
    for _, t, link in entries:
        page = link.partition("#")[0]
        if page.endswith(".md") and page not in [p for p, _ in pages]:
            pages.append((page, t))
    if "index.md" not in [p for p, _ in pages]:
        pages.insert(0, ("index.md", title))  # the start page, listed or not

    html_dir = os.path.join(out, "html")
    if os.path.isdir(html_dir):
        shutil.rmtree(html_dir)
    os.makedirs(html_dir)
    with open(os.path.join(html_dir, "style.css"), "w", encoding="utf-8") as f:
        f.write(STYLE)

    if not os.path.isfile(os.path.join(docs, "index.md")):
        problems.append("index.md (the start page) is missing")
        pages = [p for p in pages if p[0] != "index.md"]

    keywords = []  # (keyword, ref)
    files = ["style.css"]
    folders = set()  # folders of the manual that pages link to
    for i, (page, toc_title) in enumerate(pages):
        src = os.path.join(docs, page)
        info = {"headings": [], "warnings": [], "path": page, "docs": docs, "folders": folders}
        md = markdown.Markdown(extensions=["tables", "fenced_code", "sane_lists", HeadingExtension(info)])
        body = md.convert(read_text(src))
        for w in info["warnings"]:
            problems.append("%s: %s" % (page, w))
        page_title = next((h["title"] for h in info["headings"] if h["level"] == 1), toc_title)
        depth = page.count("/")
        nav = nav_html(pages[i - 1] if i > 0 else None, pages[i + 1] if i + 1 < len(pages) else None, depth)
        target = md_to_html_path(page)
        os.makedirs(os.path.dirname(os.path.join(html_dir, target)), exist_ok=True)
        with open(os.path.join(html_dir, target), "w", encoding="utf-8") as f:
            f.write(page_html(page_title, body, depth, nav))
        files.append(target)
        for n, h in enumerate(info["headings"]):
            ref = target if n == 0 else "%s#%s" % (target, h["id"])  # the page's first heading: its top
            if h["level"] <= 3:
                keywords.append((h["title"], ref))
            for k in h["keywords"]:
                keywords.append((k, ref))

    # Pictures, example files and whatever else the pages link to, as they lie in docs/.
    for dirpath, dirnames, names in os.walk(docs):
        dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
        for name in sorted(names):
            if name.startswith(".") or name.endswith(".md"):
                continue
            rel = os.path.relpath(os.path.join(dirpath, name), docs)
            os.makedirs(os.path.dirname(os.path.join(html_dir, rel)), exist_ok=True)
            shutil.copyfile(os.path.join(dirpath, name), os.path.join(html_dir, rel))
            files.append(rel.replace(os.sep, "/"))
    for folder in sorted(folders):
        if os.path.isdir(os.path.join(docs, folder)):
            folder_listing(html_dir, docs, folder, files)

    write_qhp(out, title, version, entries, keywords, files)
    write_qhcp(out, title)
    with open(os.path.join(out, "keywords.txt"), "w", encoding="utf-8") as f:
        for k, ref in keywords:
            f.write("%s\t%s\n" % (k, ref))
    for p in problems:
        print("make_help.py: warning: " + p, file=sys.stderr)


def write_qhp(out, title, version, entries, keywords, files):
    lines = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        '<QtHelpProject version="1.0">',
        "  <namespace>%s</namespace>" % NAMESPACE,
        "  <virtualFolder>%s</virtualFolder>" % VIRTUAL_FOLDER,
        "  <metaData name=\"version\" value=%s/>" % quoteattr(version),
        "  <filterSection>",
        "    <toc>",
    ]
    # The root of the tree is the start page: SUMMARY.md's first entry when that is index.md and
    # holds all the others, else a root of its own titled Title above SUMMARY.md's entries.
    if (entries and entries[0][0] == 0 and entries[0][2] == "index.md"
            and all(level >= 1 for level, _, _ in entries[1:])):
        title = entries[0][1]
        entries = [(level - 1, t, link) for level, t, link in entries[1:]]
    lines.append("      <section title=%s ref=\"html/index.html\">" % quoteattr(title))
    # SUMMARY.md levels become nested sections below the manual's root section.
    stack = []
    for level, t, link in entries:
        while stack and stack[-1] >= level:
            stack.pop()
            lines.append("  " * (len(stack) + 4) + "</section>")
        ref = "html/" + rewrite_link(link)
        lines.append("  " * (len(stack) + 4) + "<section title=%s ref=%s>" % (quoteattr(t), quoteattr(ref)))
        stack.append(level)
    while stack:
        stack.pop()
        lines.append("  " * (len(stack) + 4) + "</section>")
    lines += ["      </section>", "    </toc>", "    <keywords>"]
    for k, ref in keywords:
        lines.append("      <keyword name=%s ref=%s/>" % (quoteattr(k), quoteattr("html/" + ref)))
    lines += ["    </keywords>", "    <files>"]
    for f in files:
        lines.append("      <file>%s</file>" % escape("html/" + f))
    lines += ["    </files>", "  </filterSection>", "</QtHelpProject>", ""]
    text = "\n".join(lines)
    etree.fromstring(text.encode("utf-8"))  # well-formed, or fail the build here
    with open(os.path.join(out, "korvo.qhp"), "w", encoding="utf-8") as f:
        f.write(text)


def write_qhcp(out, title):
    text = """<?xml version="1.0" encoding="UTF-8"?>
<QHelpCollectionProject version="1.0">
  <assistant>
    <title>%s</title>
    <startPage>qthelp://%s/%s/html/index.html</startPage>
  </assistant>
  <docFiles>
    <generate>
      <file>
        <input>korvo.qhp</input>
        <output>korvo.qch</output>
      </file>
    </generate>
    <register>
      <file>korvo.qch</file>
    </register>
  </docFiles>
</QHelpCollectionProject>
""" % (escape(title), NAMESPACE, VIRTUAL_FOLDER)
    with open(os.path.join(out, "korvo.qhcp"), "w", encoding="utf-8") as f:
        f.write(text)


def main():
    ap = argparse.ArgumentParser(description="Build the manual's HTML and Qt Help project from Markdown.")
    ap.add_argument("--docs", required=True, help="folder with SUMMARY.md and the pages")
    ap.add_argument("--out", required=True, help="output folder")
    ap.add_argument("--title", default="Korvo Manual")
    ap.add_argument("--version", default="")
    args = ap.parse_args()
    os.makedirs(args.out, exist_ok=True)
    build(args.docs, args.out, args.title, args.version)


if __name__ == "__main__":
    main()
