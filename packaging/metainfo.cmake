# The AppStream data: the template filled in with the package's identity, the home page when
# there is one, and the README's screenshots from the repository's docs/ folder when its
# address is known. Included by the install rules; the tests run it as a script:
#   cmake -DOUTPUT=file -DVERSION=2.0 -DAPPSTREAM_ID=id -DDEVELOPERS=name -DHOMEPAGE=url
#         -DSCREENSHOTS_URL=url -P packaging/metainfo.cmake
set(PLASH_METAINFO_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/plashwell.metainfo.xml.in)

# The README's screenshots, at paths in docs/ that stay as they are: the AppStream data of
# every release points at them. Each is a file name and its caption; the first is the default.
set(PLASH_SCREENSHOTS
    "plashwell.png|A picture under water, with rain"
    "plashwell-panel.png|The viewer with its trackbar panel shown"
    "plashwell-data-map.png|The data map beside the viewer, its heights printed")

function(plash_write_metainfo output version id developers homepage screenshots)
  set(PLASH_METAINFO_ID ${id})
  set(PLASH_METAINFO_VERSION ${version})
  set(PLASH_METAINFO_DEVELOPERS ${developers})
  set(PLASH_METAINFO_LINKS "")
  if(homepage)
    string(APPEND PLASH_METAINFO_LINKS "  <url type=\"homepage\">${homepage}</url>\n")
  endif()
  if(screenshots)
    string(REGEX REPLACE "/+$" "" base "${screenshots}")
    string(APPEND PLASH_METAINFO_LINKS "  <screenshots>\n")
    set(kind " type=\"default\"")
    foreach(shot ${PLASH_SCREENSHOTS})
      string(REPLACE "|" ";" parts "${shot}")
      list(GET parts 0 file)
      list(GET parts 1 caption)
      string(APPEND PLASH_METAINFO_LINKS
          "    <screenshot${kind}>\n"
          "      <caption>${caption}</caption>\n"
          "      <image>${base}/${file}</image>\n"
          "    </screenshot>\n")
      set(kind "")
    endforeach()
    string(APPEND PLASH_METAINFO_LINKS "  </screenshots>\n")
  endif()
  configure_file(${PLASH_METAINFO_TEMPLATE} ${output} @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  plash_write_metainfo("${OUTPUT}" "${VERSION}" "${APPSTREAM_ID}" "${DEVELOPERS}" "${HOMEPAGE}"
                       "${SCREENSHOTS_URL}")
endif()
