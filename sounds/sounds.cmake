# tovu_sounds(DIR OUTSUBDIR): renders every DIR/*.yaml recipe (DIR relative to the source root)
# with soundgen to ${TOVU_ASSET_DIR}/OUTSUBDIR/<name>.mp3 and hangs the results on `assets`.
#   tovu_sounds(sounds/levels/GameSceneFixSky GameSceneFixSky/sound)
# One build rule per recipe, so editing one recipe re-renders only that sound. Every call also
# records "<OUTSUBDIR>/<name>.mp3<TAB><recipe>" in ${CMAKE_BINARY_DIR}/sound_recipes.txt, which the
# sounds test reads to check each file against its recipe. Call it from any CMakeLists added after
# sounds/ (src/, tests/ or a level's own folder).
include_guard(GLOBAL)

function(tovu_sounds dir outsubdir)
  if(NOT TARGET soundgen)
    # Only when tools/soundgen is left out of a local build (TOVU_SKIP).
    message(WARNING "tovu_sounds(${dir}): soundgen is not in this build; ${outsubdir} gets no sounds")
    return()
  endif()
  # The output must stay inside the asset folder.
  if(outsubdir STREQUAL "" OR IS_ABSOLUTE "${outsubdir}" OR outsubdir MATCHES "(^|/)\\.\\.?(/|$)" OR outsubdir MATCHES "\\\\")
    message(FATAL_ERROR "tovu_sounds(${dir}): '${outsubdir}' is not a plain folder inside the asset folder")
  endif()
  if(IS_ABSOLUTE "${dir}")
    set(src ${dir})
  else()
    set(src ${CMAKE_SOURCE_DIR}/${dir})
  endif()
  file(GLOB recipes CONFIGURE_DEPENDS ${src}/*.yaml)
  list(SORT recipes)
  if(NOT recipes)
    message(WARNING "tovu_sounds: no *.yaml recipes in ${src}")
    return()
  endif()

  string(MAKE_C_IDENTIFIER "sounds_${outsubdir}" target)
  if(TARGET ${target})
    message(FATAL_ERROR "tovu_sounds(${dir}): '${outsubdir}' is already filled by another tovu_sounds call")
  endif()

  set(outdir ${TOVU_ASSET_DIR}/${outsubdir})
  set(outputs "")
  foreach(recipe ${recipes})
    get_filename_component(name ${recipe} NAME_WLE)
    set(out ${outdir}/${name}.mp3)
    add_custom_command(
      OUTPUT ${out}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND soundgen ${recipe} ${out}
      DEPENDS ${recipe} soundgen
      COMMENT "Rendering ${outsubdir}/${name}.mp3"
      VERBATIM)
    list(APPEND outputs ${out})
    set_property(GLOBAL APPEND PROPERTY TOVU_SOUND_RECIPES "${outsubdir}/${name}.mp3\t${recipe}")
  endforeach()
  add_custom_target(${target} DEPENDS ${outputs})
  add_dependencies(assets ${target})

  # Written once, after every folder has had its say.
  get_property(queued GLOBAL PROPERTY TOVU_SOUND_LIST_QUEUED)
  if(NOT queued)
    set_property(GLOBAL PROPERTY TOVU_SOUND_LIST_QUEUED TRUE)
    cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _tovu_write_sound_list)
  endif()
endfunction()

function(_tovu_write_sound_list)
  get_property(entries GLOBAL PROPERTY TOVU_SOUND_RECIPES)
  list(JOIN entries "\n" text)
  file(WRITE ${CMAKE_BINARY_DIR}/sound_recipes.txt "${text}\n")
endfunction()

# tovu_level_music(TAG): renders the calling folder's music/TAG.yaml to BGSound/TAG.mp3, the
# level's music. BGSound/ is filled by the menu music's tovu_sounds call, so each level's loop
# gets a rule of its own.
function(tovu_level_music tag)
  if(NOT TARGET soundgen)
    return()
  endif()
  set(music_recipe ${CMAKE_CURRENT_SOURCE_DIR}/music/${tag}.yaml)
  set(music_out ${TOVU_ASSET_DIR}/BGSound/${tag}.mp3)
  add_custom_command(
    OUTPUT ${music_out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TOVU_ASSET_DIR}/BGSound
    COMMAND soundgen ${music_recipe} ${music_out}
    DEPENDS ${music_recipe} soundgen
    COMMENT "Rendering BGSound/${tag}.mp3"
    VERBATIM)
  add_custom_target(sounds_music_${tag} DEPENDS ${music_out})
  add_dependencies(assets sounds_music_${tag})
  set_property(GLOBAL APPEND PROPERTY TOVU_SOUND_RECIPES "BGSound/${tag}.mp3\t${music_recipe}")
endfunction()
