# Sourced by the test scripts. Tests must never touch a real user's settings or database:
# they get a home of their own, which goes when the script ends, however it ends.
scratch_home="$(mktemp -d)"
# Run as root, some tests drop to nobody, who must be able to pass through to their files.
chmod 0711 "$scratch_home"
trap 'rm -rf "$scratch_home"' EXIT
export HOME="$scratch_home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share"
# Temporary files of the tests too, so that a test that dies leaves nothing in /tmp.
mkdir -p "$scratch_home/tmp"
export TMPDIR="$scratch_home/tmp"
