#pragma once

// Hands the control factory the mirror partner controls of this folder ("hostsList",
// "interfacesList", "visualinterfacesList", "partnerInterface"), so that wizard descriptions
// that declare them get them. Idempotent; user-interface thread, at start.
void InstallPartnerControls();
