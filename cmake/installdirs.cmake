# Run by cmake --install before anything is installed: appends to
# ${DIRS_FILE} each folder of the install's destinations (and each parent up
# to the staged root) that does not exist yet, so that the uninstall target
# removes only folders the install made. Each path carries the install's
# DESTDIR, so that installs staged elsewhere never name a real folder.
set(made "")
foreach(sub IN LISTS SUBDIRS)
  set(dir "${PREFIX}/${sub}")
  while(NOT IS_DIRECTORY "$ENV{DESTDIR}${dir}" AND NOT dir STREQUAL "/" AND NOT dir STREQUAL "")
    list(APPEND made "$ENV{DESTDIR}${dir}")
    get_filename_component(dir "${dir}" DIRECTORY)
  endwhile()
endforeach()
if(made)
  list(REMOVE_DUPLICATES made)
  string(REPLACE ";" "\n" lines "${made}")
  file(APPEND "${DIRS_FILE}" "${lines}\n")
endif()
