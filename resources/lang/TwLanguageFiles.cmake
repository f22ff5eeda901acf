# tw_build_language_files(TARGET OUTDIR): a target (built by default) that
# converts the language sources of this folder (UTF-8) into GBK files in
# OUTDIR. A character GBK cannot hold fails the build.
find_program(TW_ICONV iconv REQUIRED)
set(TW_LANGUAGE_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TW_LANGUAGE_FILES Default.ini chinese_T.ini english_US.ini)

function(tw_build_language_files target outdir)
  set(_outs)
  foreach(_f ${TW_LANGUAGE_FILES})
    add_custom_command(OUTPUT ${outdir}/${_f}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
      COMMAND ${TW_ICONV} -f UTF-8 -t GBK -o ${outdir}/${_f} ${TW_LANGUAGE_DIR}/${_f}
      DEPENDS ${TW_LANGUAGE_DIR}/${_f}
      COMMENT "Language file ${outdir}/${_f}" VERBATIM)
    list(APPEND _outs ${outdir}/${_f})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${_outs})
endfunction()
