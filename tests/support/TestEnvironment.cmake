# Read by ctest after the discovered tests are added (TEST_INCLUDE_FILES): every test runs
# in an environment of its own choosing, whatever the user's shell exports. The programs
# read the password variable, and Qt finds the settings and data folders through the XDG
# variables (a test that moves HOME must not land in the user's real folders); the window
# tests measure pixels, which Qt's scaling and style variables would change. Set here
# rather than through the discovery's PROPERTIES, which split a list of variables and keep
# only the first.
set(environment QT_QPA_PLATFORM=set:offscreen WENDLE_DB_PASSWORD=unset:)
foreach(variable IN ITEMS XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME QT_SCALE_FACTOR
    QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING QT_FONT_DPI
    QT_STYLE_OVERRIDE QT_QPA_PLATFORMTHEME)
  list(APPEND environment ${variable}=unset:)
endforeach()
foreach(tests IN ITEMS wendle_core_tests_TESTS wendle_gui_tests_TESTS)
  if(${tests})
    set_tests_properties(${${tests}} PROPERTIES ENVIRONMENT_MODIFICATION "${environment}")
  endif()
endforeach()
