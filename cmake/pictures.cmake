# The picture codecs (libjpeg-turbo, libwebp, libpng with zlib, giflib): Debian's static archives
# for the self-contained program, the shared libraries otherwise.

add_library(glimmerdeck_codecs INTERFACE)
foreach(name IN ITEMS jpeg webp png16 gif z)
  if(GLIMMERDECK_SELF_CONTAINED)
    find_library(GLIMMERDECK_CODEC_${name} NAMES lib${name}.a REQUIRED)
  else()
    find_library(GLIMMERDECK_CODEC_${name} NAMES ${name} REQUIRED)
  endif()
  target_link_libraries(glimmerdeck_codecs INTERFACE ${GLIMMERDECK_CODEC_${name}})
endforeach()
target_link_libraries(glimmerdeck_codecs INTERFACE m)
