// The export names plug-in libraries offer (ANSI). Free of Win32 headers for names.tsv.
#pragma once

#define WISP_PLUGIN_EXPORT_INIT "WispPluginInit"
#define WISP_PLUGIN_EXPORT_RELEASE "WispPluginRelease"
