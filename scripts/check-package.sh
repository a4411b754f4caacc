#!/usr/bin/env bash
# Checks a built korvo .deb: its dependencies and that it holds what an install needs.
#   bash scripts/check-package.sh PACKAGE.deb
set -euo pipefail
deb=$1
fail=0

files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
for f in /usr/bin/korvo /usr/bin/korvo-cli \
         /usr/share/korvo/standard.il /usr/share/korvo/DATA/pictures.inf \
         /usr/share/korvo/help/korvo.qch /usr/share/korvo/help/korvo.qhc \
         /usr/share/korvo/help/html/index.html /usr/share/korvo/help/html/il-reference.html \
         /usr/share/man/man1/korvo.1.gz /usr/share/man/man1/korvo-cli.1.gz \
         /usr/share/applications/korvo.desktop /usr/share/metainfo/org.korvo.Korvo.metainfo.xml \
         /usr/share/mime/packages/korvo.xml \
         /usr/share/icons/hicolor/48x48/apps/korvo.png /usr/share/icons/hicolor/256x256/apps/korvo.png; do
  if ! grep -qxF "$f" <<<"$files"; then
    echo "check-package: $f is missing" >&2
    fail=1
  fi
done
grep -q '^/usr/share/korvo/DATA/.*\.sdf$' <<<"$files" || { echo "check-package: no plant model (.sdf)" >&2; fail=1; }

depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6help6 libqscintilla2-qt6 qt6-qpa-plugins libqt6sql6-sqlite libc6; do
  if ! grep -q "\b$d\b" <<<"$depends"; then
    echo "check-package: Depends lacks $d: $depends" >&2
    fail=1
  fi
done
[ $fail -eq 0 ] && echo "check-package: $(basename "$deb") is complete"
exit $fail
