# The palette manager joins the engine library.
target_sources(qor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/PaletteMgr.cpp)
