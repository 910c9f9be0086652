list(APPEND VX9_TEST_SOURCES
    common/TestHttpServer.cpp
    feedback/JsonGateTest.cpp
    feedback/ServiceAddressTest.cpp
    feedback/PinnedThreadTest.cpp
    feedback/HttpPostTest.cpp
    feedback/FeedbackSenderTest.cpp
    feedback/FeedbackLifecycleTest.cpp
    feedback/FeedbackDialogTest.cpp)
