# Shared by .ci/run and the steps: install the Debian packages that are missing.
#   ci_install PACKAGE...
ci_updated=0
ci_install() {
  local missing=() pkg
  for pkg in "$@"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ $ci_updated = 0 ]; then apt-get update -qq; ci_updated=1; fi
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}
