# Who makes the package and where the project lives: every name a packager sets, each given
# once here and read by the package, its changelog and the AppStream data. packaging/README.md
# tells how to set them (cmake -DPLASH_MAINTAINER="Name <address>" ...).

set(PLASH_DEVELOPERS "Plashwell developers" CACHE STRING
    "Who makes Plashwell: the package's vendor and the AppStream developer name")
set(PLASH_MAINTAINER "${PLASH_DEVELOPERS} <plashwell@example.org>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")
set(PLASH_APPSTREAM_ID "org.example.plashwell" CACHE STRING
    "Reverse-DNS id of the AppStream component, after the home page's domain")
# No home page and no screenshots by default: an address that leads nowhere is worse than none.
set(PLASH_HOMEPAGE "" CACHE STRING
    "Home page named in the AppStream data and the package; empty for none")
# A build folder set up when a placeholder was the default still holds it.
if(PLASH_HOMEPAGE STREQUAL "https://plashwell.example.org")
  set_property(CACHE PLASH_HOMEPAGE PROPERTY VALUE "")
endif()
set(PLASH_SCREENSHOTS_URL "" CACHE STRING
    "Address of the repository's docs/ folder as plain files (the README's screenshots lie \
there), for the AppStream screenshots; empty for none")
