#!/usr/bin/env bash
# pre-commit runs quendal-check through the hooks this repository offers, and
# a page over its budget fails the hook that weighed it.
#   pre-commit-hooks-test.sh SOURCE_DIR FOLDER_OF_QUENDAL_CHECK
set -euo pipefail
source_dir=$1
check_dir=$2
command -v pre-commit >/dev/null || { echo "pre-commit is not installed"; exit 77; }

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME=$tmp PRE_COMMIT_HOME=$tmp/cache PATH=$check_dir:$PATH
git_() { git -c user.email=test@example.invalid -c user.name=test -c init.defaultBranch=main "$@"; }

# The hooks as this tree has them, committed or not.
mkdir "$tmp/hooks"
cp "$source_dir/.pre-commit-hooks.yaml" "$tmp/hooks/"
git_ -C "$tmp/hooks" init -q
git_ -C "$tmp/hooks" add .
git_ -C "$tmp/hooks" commit -qm hooks
rev=$(git -C "$tmp/hooks" rev-parse HEAD)

site=$tmp/site
mkdir -p "$site/public"
printf '<img src="big.gif">\n' >"$site/public/index.html"
head -c 40000 /dev/zero >"$site/public/big.gif"
printf '<p>klein</p>\n' >"$site/klein.html"
config() {
  cat >"$site/.pre-commit-config.yaml" <<YAML
repos:
-   repo: $tmp/hooks
    rev: $rev
    hooks:
    -   id: quendal-check
        args: [--quiet, --limit, "$1", public]
    -   id: quendal-check-pages
YAML
}
config 50000
git_ -C "$site" init -q
git_ -C "$site" add .
git_ -C "$site" commit -qm site

fail=0
expect() { # name pattern output
  if ! grep -Eq "$2" <<<"$3"; then
    echo "FAILED: $1: no line matching /$2/ in:"
    echo "$3"
    fail=1
  fi
}

# The site within 50,000 bytes passes; as a single page index.html has the
# default limit of 35,000 bytes and fails, klein.html passes.
set +e
out=$(cd "$site" && pre-commit run --all-files --color never 2>&1)
status=$?
set -e
[ $status -eq 1 ] || { echo "FAILED: status $status, not 1"; echo "$out"; fail=1; }
expect "site hook passes" '^quendal-check\.+Passed$' "$out"
expect "pages hook fails" '^quendal-check \(changed pages\)\.+Failed$' "$out"
expect "exit status shown" 'exit code: 1' "$out"
expect "over-budget page named" 'public/index\.html' "$out"

# Under a limit of 30,000 bytes the site hook fails too.
config 30000
set +e
out=$(cd "$site" && pre-commit run quendal-check --all-files --color never 2>&1)
status=$?
set -e
[ $status -eq 1 ] || { echo "FAILED: status $status, not 1"; echo "$out"; fail=1; }
expect "site hook fails" '^quendal-check\.+Failed$' "$out"
exit $fail
