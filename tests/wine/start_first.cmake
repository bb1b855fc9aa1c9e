# Read by ctest after the discovered tests: the two longest Wine tests
# (a minute and more each) start first, so that with many processors the
# others run beside them instead of after them. ctest learns the order from
# a run's times, which a fresh build folder does not have yet. A name that
# no longer matches a test is passed over.
set_tests_properties(SaverSettingsTest.TwoDialogsClosedTogetherLeaveOneWholeSet PROPERTIES COST 70)
set_tests_properties(WineTest.DismissedDialogsLeaveNoWindowBehindAndTheDialogStillOpens PROPERTIES COST 50)
