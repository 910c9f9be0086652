# The feedback client, in the headless program (the dialog is the editor's: ui/Sources.cmake).
list(APPEND VX9_CORE_TEST_SOURCES
    common/TestHttpServer.cpp
    feedback/JsonGateTest.cpp
    feedback/ServiceAddressTest.cpp
    feedback/PinnedThreadTest.cpp
    feedback/HttpPostTest.cpp
    feedback/FeedbackSenderTest.cpp
    feedback/FeedbackLifecycleTest.cpp)
