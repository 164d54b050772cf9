#pragma once

// The empty page dialog (229) the described pages are built on unless their wizard names
// another. Registered on the first call; later calls do nothing. Any thread.
void RegisterDescribedPageTemplate();
