#pragma once

/// How a download ended, as the dialog and its callers see it.
enum class TDownloadOutcome {
  Done,      ///< saved (the dialog's "a transfer was started")
  Failed,    ///< refused, could not start, or failed
  Cancelled, ///< cancelled by the user
  NoRecord,  ///< the download dialog's answer for a result row without a record: the dialog was not shown
};
