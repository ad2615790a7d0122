# Fails when a source file of a layer includes a header of a layer above it.
# Run as: cmake -DSOURCE_DIR=<src folder> [-DSTAMP=<file>] -P check_layers.cmake
#
# The layers, lowest first: table and screen; ui; print; browse; query,
# stats, files and graph (side by side); app. platform implements the doors
# of every layer below app. A file may include its own layer's headers and
# those of the layers its layer is allowed below. base holds dependency-free
# helpers (headers only) that every layer may use.

set(allowed_base base)
set(allowed_table table base)
set(allowed_screen screen base)
set(allowed_ui ui screen table base)
set(allowed_print print ui screen table base)
set(allowed_browse browse print ui screen table base)
foreach(side query stats files graph)
    set(allowed_${side} ${side} browse print ui screen table base)
endforeach()
set(allowed_app app query stats files graph browse print ui screen table base)
set(allowed_platform platform query stats files graph browse print ui screen table base)
set(layers base table screen ui print browse query stats files graph app platform)

set(violations "")
foreach(layer ${layers})
    file(GLOB_RECURSE files "${SOURCE_DIR}/${layer}/*.h" "${SOURCE_DIR}/${layer}/*.cpp")
    foreach(path ${files})
        file(STRINGS "${path}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[a-z_]+/")
        foreach(line ${includes})
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([a-z_]+)/.*$" "\\1" target "${line}")
            list(FIND layers "${target}" known)
            list(FIND allowed_${layer} "${target}" permitted)
            if(known GREATER -1 AND permitted EQUAL -1)
                file(RELATIVE_PATH shown "${SOURCE_DIR}" "${path}")
                string(STRIP "${line}" line)
                list(APPEND violations "${shown}: ${line} (${layer}/ may not use ${target}/)")
            endif()
        endforeach()
    endforeach()
endforeach()

if(violations)
    list(JOIN violations "\n  " text)
    message(FATAL_ERROR "Includes of a higher layer:\n  ${text}")
endif()
if(STAMP)
    file(TOUCH "${STAMP}")
endif()
