// Job status tracking: the status light, the page lock, "Reset" and the job's print-out.
#pragma once

void jobTracker(void* data);
void restartJobTracker();   // removes a pending look and schedules a new one
// The alert of a Load refused while a job (or the page's own program) runs for the page.
inline constexpr const char* kJobRunningForPage =
    "\nA job is running for this page.\nPlease wait for the job to complete.\nThen try to load this page again.\n";

bool checkJobStatus();
bool loadJobOutput();
void resetJobEntries();
