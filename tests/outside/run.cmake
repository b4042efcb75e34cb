# Installs the build into a fresh prefix and uses it as a project outside this tree would:
# builds and runs a program on the whole machine, builds a console program against the
# kernel and advapi components alone (with FreeType, libpng and SDL2 out of reach) and
# checks what it wrote, asks for a version the package is not, and runs the installed
# ntsim. Called by CTest with BUILD_DIR, SOURCE_DIR and WORK_DIR.
file(REMOVE_RECURSE "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")

function(run what)
    cmake_parse_arguments(R "" "" "COMMAND;OUTPUT" ${ARGN})
    execute_process(COMMAND ${R_COMMAND} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(rc)
        message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
    endif()
    if(R_OUTPUT)
        set(${R_OUTPUT} "${out}" PARENT_SCOPE)
        set(${R_OUTPUT}_ERR "${err}" PARENT_SCOPE)
    endif()
endfunction()

run("cmake --install" COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}")

# The whole machine.
run("configuring the outside program"
    COMMAND ${CMAKE_COMMAND} -G Ninja -S "${SOURCE_DIR}" -B "${WORK_DIR}/whole"
            "-DCMAKE_PREFIX_PATH=${prefix}" -DOUTSIDE_PART=whole)
run("building the outside program" COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/whole")
run("the outside program" COMMAND "${WORK_DIR}/whole/outside" "${WORK_DIR}/machine")

# A console program: no drawing library may be needed, so none can be found.
run("configuring the console program"
    COMMAND ${CMAKE_COMMAND} -G Ninja -S "${SOURCE_DIR}" -B "${WORK_DIR}/console"
            "-DCMAKE_PREFIX_PATH=${prefix}" -DOUTSIDE_PART=console
            -DCMAKE_DISABLE_FIND_PACKAGE_Freetype=ON -DCMAKE_DISABLE_FIND_PACKAGE_PNG=ON
            -DCMAKE_DISABLE_FIND_PACKAGE_SDL2=ON)
run("building the console program" COMMAND ${CMAKE_COMMAND} --build "${WORK_DIR}/console")
run("the console program" COMMAND "${WORK_DIR}/console/console" "${WORK_DIR}/console-machine"
    OUTPUT out)
# (execute_process may give line ends as LF alone.)
string(REPLACE "\r" "" out "${out}")
string(REPLACE "\r" "" out_ERR "${out_ERR}")
if(NOT out STREQUAL "HKLM\\SOFTWARE\\Outside Greeting = from outside\n")
    message(FATAL_ERROR "the console program's standard output is \"${out}\"")
endif()
if(NOT out_ERR STREQUAL "to standard error\n")
    message(FATAL_ERROR "the console program's standard error is \"${out_ERR}\"")
endif()

# A version the package is not.
execute_process(COMMAND ${CMAKE_COMMAND} -G Ninja -S "${SOURCE_DIR}" -B "${WORK_DIR}/too-new"
                        "-DCMAKE_PREFIX_PATH=${prefix}" -DNTSIM_VERSION=9.0
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc OR NOT err MATCHES "compatible[ \n]+with requested version \"9.0\"")
    message(FATAL_ERROR "asking for NtSim 9.0 did not fail on the version:\n${err}")
endif()

# The installed ntsim makes and shows a machine.
run("the installed ntsim" COMMAND "${prefix}/bin/ntsim" new "${WORK_DIR}/ntsim-machine")
run("ntsim show" COMMAND "${prefix}/bin/ntsim" show "${WORK_DIR}/ntsim-machine" files
    OUTPUT shown)
if(NOT shown MATCHES "C:\\\\  fixed")
    message(FATAL_ERROR "ntsim show printed:\n${shown}")
endif()
