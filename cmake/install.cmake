# The program's version and its installed layout: <prefix>/bin/tovu finds its assets in
# <prefix>/share/tovu through a path relative to itself, so a moved prefix keeps working.
# Desktop entry, icons and AppStream metadata go where Linux distributions expect them.
include(GNUInstallDirs)

set(TOVU_APP_ID com.quillmere.Tovu)

if(TARGET tovu)
  target_compile_definitions(tovu PRIVATE TOVU_VERSION="${PROJECT_VERSION}")
  install(TARGETS tovu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
