# cmake -DFILE=Settings.json [-DFEEDBACK_URL=URL] -P SiteSettings.cmake:
# the settings a page ships, as the installed game's (no debug window).
file(READ "${FILE}" settings)
string(REGEX REPLACE "\"debugWindow\": *true" "\"debugWindow\": false" settings "${settings}")
if(FEEDBACK_URL)
  string(REGEX REPLACE "\"feedbackBaseUrl\": *\"[^\"]*\"" "\"feedbackBaseUrl\": \"${FEEDBACK_URL}\"" settings
                       "${settings}")
endif()
file(WRITE "${FILE}" "${settings}")
