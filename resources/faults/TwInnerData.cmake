# tw_build_inner_data(TARGET OUT): a target (built by default) that makes
# the fault dictionary database OUT from InnerData.sql.
find_program(TW_SQLITE3 sqlite3 REQUIRED)
set(TW_INNER_DATA_DIR ${CMAKE_CURRENT_LIST_DIR})

function(tw_build_inner_data target out)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -DSQLITE3=${TW_SQLITE3} -DSQL=${TW_INNER_DATA_DIR}/InnerData.sql
            -DOUT=${out} -P ${TW_INNER_DATA_DIR}/BuildInnerData.cmake
    DEPENDS ${TW_INNER_DATA_DIR}/InnerData.sql ${TW_INNER_DATA_DIR}/BuildInnerData.cmake
    COMMENT "Fault dictionary ${out}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${out})
endfunction()
