# portledger_tree: the result tree widget ctlData with its band header, model, cell drawing and
# column menu. Linked by the Qt program and by the tree tests and benchmark.
add_library(portledger_tree STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/BandHeader.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ResultTree.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ResultTreeColumns.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ResultTreeDelegate.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ResultTreeLayout.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/ResultTreeModel.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/StatusImages.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/TextWidths.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/BandHeader.h
  ${CMAKE_CURRENT_SOURCE_DIR}/ResultTree.h
  ${CMAKE_CURRENT_SOURCE_DIR}/ResultTreeColumns.h
  ${CMAKE_CURRENT_SOURCE_DIR}/ResultTreeDelegate.h
  ${CMAKE_CURRENT_SOURCE_DIR}/ResultTreeModel.h
  ${CMAKE_CURRENT_SOURCE_DIR}/StatusImages.h
  ${CMAKE_CURRENT_SOURCE_DIR}/TextWidths.h)
set_target_properties(portledger_tree PROPERTIES AUTOMOC ON)
target_link_libraries(portledger_tree PUBLIC app discovery Qt6::Widgets)
