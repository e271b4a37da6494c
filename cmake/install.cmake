# The program's installed layout: <prefix>/bin/tovu finds its assets in
# <prefix>/share/tovu through a path relative to itself, so a moved prefix keeps working.
# The desktop entry, the icons and the AppStream metadata go where Linux distributions look.
include(GNUInstallDirs)

set(TOVU_APP_ID com.quillmere.Tovu)
set(TOVU_RELEASE_DATE 2026-12-25)  # of PROJECT_VERSION, for the AppStream release entry
set(TOVU_PACKAGING ${CMAKE_SOURCE_DIR}/packaging)
set(TOVU_ICON_SIZES 16 32 48 64 128 256)

if(TARGET tovu)
  install(TARGETS tovu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Icons: the one drawing in every hicolor size, and a copy in the assets for the window.
find_program(RSVG_CONVERT rsvg-convert)
set(icon_svg ${TOVU_PACKAGING}/${TOVU_APP_ID}.svg)
if(RSVG_CONVERT)
  set(icon_outputs ${TOVU_ASSET_DIR}/desktop/tovu.png)
  add_custom_command(OUTPUT ${TOVU_ASSET_DIR}/desktop/tovu.png
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVU_ASSET_DIR}/desktop
    COMMAND ${RSVG_CONVERT} --width 128 --height 128 --output ${TOVU_ASSET_DIR}/desktop/tovu.png ${icon_svg}
    DEPENDS ${icon_svg} COMMENT "Window icon" VERBATIM)
  foreach(size ${TOVU_ICON_SIZES})
    set(dir ${CMAKE_BINARY_DIR}/icons/hicolor/${size}x${size}/apps)
    add_custom_command(OUTPUT ${dir}/${TOVU_APP_ID}.png
      COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
      COMMAND ${RSVG_CONVERT} --width ${size} --height ${size} --output ${dir}/${TOVU_APP_ID}.png ${icon_svg}
      DEPENDS ${icon_svg} COMMENT "Icon ${size}x${size}" VERBATIM)
    list(APPEND icon_outputs ${dir}/${TOVU_APP_ID}.png)
  endforeach()
  add_custom_target(tovu_icons ALL DEPENDS ${icon_outputs})
  add_dependencies(assets tovu_icons)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)
else()
  message(WARNING "packaging: rsvg-convert (Debian package librsvg2-bin) not found; no PNG icons")
endif()
install(FILES ${icon_svg} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

configure_file(${TOVU_PACKAGING}/${TOVU_APP_ID}.metainfo.xml.in ${CMAKE_BINARY_DIR}/${TOVU_APP_ID}.metainfo.xml @ONLY)
install(FILES ${TOVU_PACKAGING}/${TOVU_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/${TOVU_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The asset folder as built: <prefix>/share/tovu.
install(DIRECTORY ${TOVU_ASSET_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tovu)
