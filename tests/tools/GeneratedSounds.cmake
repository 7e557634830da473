# Runs the sound generator into a fresh folder and compares each file with
# the committed one, so assets/sounds cannot drift from its generator.
#   cmake -DGENERATOR=... -DEXPECTED=assets/sounds -DOUT=<folder> -P GeneratedSounds.cmake
file(REMOVE_RECURSE "${OUT}")
file(MAKE_DIRECTORY "${OUT}")
execute_process(COMMAND "${GENERATOR}" "${OUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sound generator failed: ${status}")
endif()
file(GLOB made RELATIVE "${OUT}" "${OUT}/*.wav")
file(GLOB committed RELATIVE "${EXPECTED}" "${EXPECTED}/*.wav")
list(SORT made)
list(SORT committed)
if(NOT made STREQUAL committed)
  message(FATAL_ERROR "the generator makes [${made}] but assets/sounds holds [${committed}]")
endif()
foreach(name IN LISTS made)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${OUT}/${name}" "${EXPECTED}/${name}"
                  RESULT_VARIABLE differ)
  if(NOT differ EQUAL 0)
    message(FATAL_ERROR "${name} differs from what the generator makes; run the `sounds` target and commit")
  endif()
endforeach()
