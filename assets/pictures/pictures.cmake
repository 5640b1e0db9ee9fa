# The built-in picture database: tools/makers/pictures.py paints and renders every picture of
# pictures.txt with scenes.py, trpicdb packs them (as JPEG) into Tinselrail.dat, which res/ embeds
# as the resource PICTURES of type PICDB.
set(TR_PICTURES_DIR ${CMAKE_BINARY_DIR}/pictures)
set(TR_PICTURE_DB ${TR_PICTURES_DIR}/Tinselrail.dat CACHE INTERNAL "The built-in picture database")
set(_tr_pictures_src ${CMAKE_CURRENT_SOURCE_DIR}/pictures)
add_custom_command(OUTPUT ${TR_PICTURE_DB}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/makers/pictures.py --assets ${_tr_pictures_src}
          --out ${TR_PICTURES_DIR}/render
  COMMAND trpicdb build ${TR_PICTURE_DB} ${TR_PICTURES_DIR}/render/list.txt
  DEPENDS ${_tr_pictures_src}/pictures.txt ${_tr_pictures_src}/scenes.py ${CMAKE_SOURCE_DIR}/tools/makers/pictures.py
          ${CMAKE_SOURCE_DIR}/tools/makers/svgkit.py trpicdb
  COMMENT "Painting the built-in pictures"
  VERBATIM)
add_custom_target(tr_picture_db ALL DEPENDS ${TR_PICTURE_DB})

# The stock pictures on one sheet, read back from the database's own bytes.
add_dependencies(contact-sheet tr_picture_db)
add_custom_command(TARGET contact-sheet POST_BUILD
  COMMAND trpicdb sheet ${TR_PICTURE_DB} ${CMAKE_BINARY_DIR}/contact-sheets/PICTURES.png
  COMMENT "Contact sheet of the built-in pictures"
  VERBATIM)
