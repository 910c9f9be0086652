# Placeholder: rewritten once the exported TTL has been inspected.
if(NOT EXISTS "${TTL_FILE}")
    message(FATAL_ERROR "no dsp.ttl at ${TTL_FILE}")
endif()
