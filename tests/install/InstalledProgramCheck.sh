#!/usr/bin/env bash
# Installs the build into a temporary prefix and starts the installed program
# headless, twice, as a user who owns nothing of it:
# - the tree is complete and finds its libraries through relative rpaths;
# - the first start seeds the user's XDG folders, loads every plug-in and
#   ends; the second start reads what the first wrote;
# - nothing below the (read-only) prefix changes.
set -euo pipefail
build=$1
program_rel=$2

work=$(mktemp -d)
cleanup() { chmod -R u+w "$work" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
chmod 755 "$work"
prefix=$work/prefix
fail() { echo "FAILED: $*"; exit 1; }

cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }
program_dir=$prefix/$program_rel
[ -x "$program_dir/pravelo" ] || fail "no program in $program_dir"
[ "$(readlink -f "$prefix/bin/pravelo")" = "$(readlink -f "$program_dir/pravelo")" ] || fail "bin/pravelo does not lead to the program"
[ -f "$prefix/share/applications/pravelo.desktop" ] || fail "no desktop file"
[ -f "$prefix/share/icons/hicolor/scalable/apps/pravelo.svg" ] || fail "no icon"
for f in "$program_dir"/pravelo "$program_dir"/*.so "$program_dir"/data/*_dll/*.so; do
  if readelf -d "$f" | grep -E 'R(UN)?PATH' | grep -q "$build"; then fail "$f finds its libraries in the build tree"; fi
done
ls "$program_dir"/data/tool_dll/*.so > /dev/null || fail "no tool plug-ins installed"

chmod -R a-w "$prefix"
snapshot() { (cd "$prefix" && find . -printf '%p %s %m %T@\n' | sort | sha256sum); }
before=$(snapshot)

home=$work/home
mkdir -p "$home"
runner=()
if [ "$(id -u)" = 0 ]; then
  chown nobody "$home"
  runner=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
start() {
  env -i HOME="$home" PATH=/usr/bin:/bin "${runner[@]}" "$prefix/bin/pravelo" --check-install > "$work/check.log" 2>&1 \
    || { cat "$work/check.log"; fail "the installed program's check"; }
}

start
cat "$work/check.log"
for p in "$program_dir"/data/tool_dll/*.so; do
  grep -q "^ok      tool $(basename "$p" .so)\$" "$work/check.log" || fail "tool $(basename "$p") not loaded"
done
grep -q "^ok      effect fx_softhaze" "$work/check.log" || fail "the effect did not load"
grep -q "^ok      file format CXIOpsd" "$work/check.log" || fail "the file format did not load"
[ -f "$home/.config/pravelo/config.ini" ] || fail "no config.ini in the user's config folder"
[ -f "$home/.config/pravelo/size_template.ini" ] || fail "the size templates were not seeded"
[ -f "$home/.local/share/pravelo/config/brush.xml" ] || fail "no brush list in the user's data folder"
[ -n "$(ls -A "$home/.local/state/pravelo/log")" ] || fail "no log in the user's state folder"

# The second start reads the first one's files (a changed setting survives).
sed -i 's/^num_of_history=.*/num_of_history=42/' "$home/.config/pravelo/config.ini"
start
grep -q "^num_of_history=42" "$home/.config/pravelo/config.ini" || fail "the second start lost the setting"

[ "$before" = "$(snapshot)" ] || fail "the program's folder changed"
echo "the installed program works for another user"
