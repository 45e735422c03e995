# Sourced by the scripts: the architectures built, tested, benchmarked and released, each with
# the name its release zip goes by ("x86_64:x64").
ARCHITECTURES="x86_64 i686"
release_name() {
  case "$1" in
    x86_64) echo x64 ;;
    i686) echo x86 ;;
  esac
}
