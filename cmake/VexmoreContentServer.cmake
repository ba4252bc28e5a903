# Where the editor fetches the factory-content pack from. A build without an
# address offers no download; an address must be https, so the pack and its
# version always arrive over an authenticated connection.
set(VEXMORE_CONTENT_SERVER "" CACHE STRING
    "Base address of the factory-content server, e.g. https://content.example.org (empty: this build offers no download)")

if(VEXMORE_CONTENT_SERVER AND NOT VEXMORE_CONTENT_SERVER MATCHES "^https://[A-Za-z0-9._~:/%+-]+$")
    message(FATAL_ERROR "VEXMORE_CONTENT_SERVER must be an https:// address without spaces or quotes, not '${VEXMORE_CONTENT_SERVER}'")
endif()

# Only the one source that reads it sees the address, so changing it rebuilds
# one file (which therefore reads JUCE's headers itself: a precompiled header
# serves only units with its own definitions).
set_property(SOURCE ${PROJECT_SOURCE_DIR}/ui/content/ContentServer.cpp
    APPEND PROPERTY COMPILE_DEFINITIONS "VEXMORE_CONTENT_SERVER=\"${VEXMORE_CONTENT_SERVER}\"")
set_property(SOURCE ${PROJECT_SOURCE_DIR}/ui/content/ContentServer.cpp PROPERTY SKIP_PRECOMPILE_HEADERS ON)
