// Job status tracking: the status light, the page lock, "Reset" and the job's print-out.
#pragma once

void jobTracker(void* data);
void restartJobTracker();   // removes a pending look and schedules a new one
bool checkJobStatus();
bool loadJobOutput();
void resetJobEntries();
