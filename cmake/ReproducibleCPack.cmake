# Read by cpack before each generator (CPACK_PROJECT_CONFIG_FILE): the archives'
# member times come from SOURCE_DATE_EPOCH, which this sets unless given.
include("${CMAKE_CURRENT_LIST_DIR}/SourceDateEpoch.cmake")
veltrane_source_date_epoch("${CPACK_VELTRANE_SOURCE_DIR}" epoch)
set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
# ZIP members carry MS-DOS times, which are local: in UTC, the same everywhere.
set(ENV{TZ} "UTC0")
