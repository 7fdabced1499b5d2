# JBIG-KIT from Debian's libjbig-dev, linked statically with its malloc,
# realloc, free and abort calls renamed to the decoder's hooks
# (jbigkit_memory.h). The renamed copy is private to libpdfcodecs: its
# symbols are not exported, so a host that also loads libjbig.so (libtiff
# does) keeps its own.
find_library(JBIGKIT_STATIC NAMES libjbig.a REQUIRED)
find_path(JBIGKIT_INCLUDE_DIR jbig.h REQUIRED)
set(jbigkit_dir ${CMAKE_CURRENT_BINARY_DIR}/jbigkit)
set(jbigkit_archive ${jbigkit_dir}/libpdfc_jbigkit.a)
add_custom_command(
  OUTPUT ${jbigkit_archive}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${jbigkit_dir}/objects
  COMMAND ${CMAKE_COMMAND} -E make_directory ${jbigkit_dir}/objects
  COMMAND ${CMAKE_COMMAND} -E chdir ${jbigkit_dir}/objects ${CMAKE_AR} x ${JBIGKIT_STATIC} jbig.o jbig_ar.o
  COMMAND ${CMAKE_OBJCOPY} --redefine-sym malloc=pdfc_jbig_malloc --redefine-sym realloc=pdfc_jbig_realloc
          --redefine-sym free=pdfc_jbig_free --redefine-sym abort=pdfc_jbig_abort ${jbigkit_dir}/objects/jbig.o
  COMMAND ${CMAKE_COMMAND} -E rm -f ${jbigkit_archive}
  COMMAND ${CMAKE_AR} rcs ${jbigkit_archive} ${jbigkit_dir}/objects/jbig.o ${jbigkit_dir}/objects/jbig_ar.o
  DEPENDS ${JBIGKIT_STATIC}
  COMMENT "Preparing JBIG-KIT with the decoder's allocation hooks"
  VERBATIM)
add_custom_target(pdfc_jbigkit_archive DEPENDS ${jbigkit_archive})
add_library(pdfc_jbigkit STATIC IMPORTED GLOBAL)
set_target_properties(pdfc_jbigkit PROPERTIES IMPORTED_LOCATION ${jbigkit_archive}
                                              INTERFACE_INCLUDE_DIRECTORIES ${JBIGKIT_INCLUDE_DIR})
add_dependencies(pdfc_jbigkit pdfc_jbigkit_archive)
add_dependencies(pdfcodecs_objects pdfc_jbigkit_archive)
target_link_libraries(pdfcodecs_objects PUBLIC pdfc_jbigkit)
target_link_options(pdfcodecs PRIVATE "LINKER:--exclude-libs,libpdfc_jbigkit.a")
