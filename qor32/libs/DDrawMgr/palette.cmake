# The palette manager joins the engine library. Guarded: both this folder and qor32/app may include it.
include_guard(GLOBAL)
target_sources(qor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/Palette.cpp ${CMAKE_CURRENT_LIST_DIR}/PaletteMgr.cpp)
