# tovu_bundle(NAME DESCRIPTION OUTDIR): builds bundle NAME from DESCRIPTION (a YAML file,
# relative to the calling folder) into OUTDIR/NAME.xml, .png and .bytes (OUTDIR relative to the
# calling build folder), and adds the target bundle_NAME. The bundler writes a depfile, so the
# bundle rebuilds when the description, an included file or any SVG it uses changes.
# Loose pictures go to OUTDIR/big_images. Folders that may be built without the bundler can
# test `if(COMMAND tovu_bundle)` first.
function(tovu_bundle name description outdir)
  get_filename_component(desc_abs "${description}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(out_abs "${outdir}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  set(outputs "${out_abs}/${name}.xml" "${out_abs}/${name}.png" "${out_abs}/${name}.bytes")
  set(depfile "${CMAKE_CURRENT_BINARY_DIR}/bundle_${name}.d")
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND bundler --expect "${name}" --depfile "${depfile}" "${desc_abs}" "${out_abs}"
    DEPENDS bundler "${desc_abs}"
    DEPFILE "${depfile}"
    COMMENT "Bundling ${name}"
    VERBATIM)
  add_custom_target(bundle_${name} ALL DEPENDS ${outputs})
endfunction()
