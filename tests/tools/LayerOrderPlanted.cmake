# The layer check sees each kind of violation: planted one at a time in a
# copy of the sources, each must fail the check with the planted file
# named; the copy as it is, and with the plant gone, must pass.
#   cmake -DROOT=<repository> -DWORK=<scratch folder> -P LayerOrderPlanted.cmake
cmake_minimum_required(VERSION 3.20)
set(copy "${WORK}/tree")
file(REMOVE_RECURSE "${copy}")
file(MAKE_DIRECTORY "${copy}/tests/tools")
foreach(part engine game cli plugin app service cmake)
  file(COPY "${ROOT}/${part}" DESTINATION "${copy}" PATTERN "*.json" EXCLUDE)
endforeach()
file(COPY "${ROOT}/layers.txt" DESTINATION "${copy}")
file(COPY "${ROOT}/tests/tools/LayerOrder.cmake" DESTINATION "${copy}/tests/tools")

function(run_check out_result out_text)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${copy} -P ${copy}/tests/tools/LayerOrder.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE text)
  # CMake wraps long messages; the words are what count.
  string(REGEX REPLACE "[ \t\n]+" " " text "${text}")
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_text} "${text}" PARENT_SCOPE)
endfunction()

set(failures "")
run_check(result text)
if(NOT result EQUAL 0)
  list(APPEND failures "the untouched copy fails the check:\n${text}")
endif()

# file | what it includes | what the message must say
set(cases
  "engine/audio/Planted.cpp|\"engine/tween/Tween.h\"|which it may not use"
  "engine/net/Planted.cpp|\"engine/scene/Scene.h\"|which it may not use"
  "engine/core/Planted.h|\"engine/runtime/Engine.h\"|which it may not use"
  "game/common/utils/Planted.cpp|\"game/tree/TreeMananger.h\"|which it may not use"
  "game/common/runtime/Planted.cpp|\"game/core/PlayerMananger.h\"|which it may not use"
  "game/core/record/Planted.h|\"game/ui/UIManager.h\"|which it may not use"
  "game/tree/Planted.cpp|\"game/tree/screen/MainUIWindow.h\"|which it may not use"
  "game/rewards/Planted.cpp|\"game/cashout/CashOutWindow.h\"|which it may not use"
  "game/ui/Planted.cpp|\"service/FeedbackServer.h\"|which it may not use"
  "plugin/Planted.cpp|\"game/core/GameManager.h\"|which it may not use"
  "service/Planted.cpp|\"engine/core/Log.h\"|which it may not use"
  "game/core/Planted.cpp|\"../ui/UIManager.h\"|by a relative path"
  "game/ui/Planted.cpp|\"UIManager.h\"|by a relative path"
  "engine/ui/Planted.cpp|\"./Button.h\"|by a relative path"
  "app/Planted.cpp|\"tests/support/GameWorld.h\"|belongs to no layer"
  "game/tree/Planted.cpp|<SDL2/SDL.h>|outside engine/platform/sdl/")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" cells "${case}")
  list(GET cells 0 planted)
  list(GET cells 1 header)
  list(GET cells 2 expected)
  file(WRITE "${copy}/${planted}" "#include <string>\n#include ${header}\n")
  run_check(result text)
  file(REMOVE "${copy}/${planted}")
  if(result EQUAL 0)
    list(APPEND failures "${planted} including ${header} passed the check")
  elseif(NOT text MATCHES "${planted}: [^:]*${expected}")
    list(APPEND failures "${planted} including ${header}: the message does not name the file and say \"${expected}\":\n${text}")
  endif()
endforeach()

# The table itself: a row may not use one below it (a circle).
file(READ "${copy}/layers.txt" table)
string(REGEX REPLACE "\nengine_core[ \t]+engine/core" "\nengine_core engine/core engine_runtime" circled "${table}")
file(WRITE "${copy}/layers.txt" "${circled}")
run_check(result text)
if(result EQUAL 0 OR NOT text MATCHES "engine_core uses engine_runtime, which is not a row above it")
  list(APPEND failures "a table whose engine_core uses engine_runtime was taken:\n${text}")
endif()
file(WRITE "${copy}/layers.txt" "${table}")

run_check(result text)
if(NOT result EQUAL 0)
  list(APPEND failures "the copy fails the check once the plants are gone:\n${text}")
endif()

if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
