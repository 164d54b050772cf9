#include "console/shell/console_images.h"

#include "platform/ui/images/image_manager.h"

namespace {

constexpr ui::ThemeIconName kThemeIcons[] = {
    {101, "drive-multidisk"},        // the console's own window icon
    {219, "drive-multidisk"},        // the same for a co-branded console
    {327, "view-refresh"},           // refresh
    {328, "help-contents"},          // help
    {329, "help-about"},             // about
    {340, "application-exit"},       // exit
    {402, "application-exit"},       // exit from the tray
    {401, "window"},                 // show the console
    {343, "network-connect"},        // connect to a server
    {344, "network-disconnect"},     // disconnect from a server
    {345, "list-add"},               // add servers
    {346, "list-remove"},            // remove a server
    {33927, "document-new"},         // add a target or device
    {33393, "unknown"},              // a device that no plug-in claims, large
    {33394, "unknown"},              // the same, small
    {347, "go-jump"},                // go to a target or snapshot
    {348, "edit-delete"},            // remove a target, delete a snapshot
    {349, "edit-delete"},            // force-remove a target
    {396, "edit-delete"},            // remove a device
    {397, "edit-delete"},            // force-remove a device
    {336, "list-add"},               // add an access rule
    {337, "document-edit"},          // change an access rule
    {338, "list-remove"},            // remove an access rule
    {339, "view-sort"},              // reorder the access rules
    {355, "list-add-user"},          // add a permission or target group
    {356, "list-remove-user"},       // remove a permission or group, a partner's channel
    {302, "network-wired-unavailable"},  // a partner's channel that is not preferred; an interface the server is kept from
    {303, "network-wired"},          // a partner's preferred channel; an interface the server listens on
    {357, "user-properties"},        // edit a permission or group
    {33687, "user-group-properties"},  // group manager
    {33959, "user-group-properties"},  // server group manager
    {34099, "preferences-desktop-locale"},  // language
    {34106, "configure"},            // toolbar options
    {34103, "object-group"},         // add a cluster
    {34102, "drive-multidisk"},      // add clustered storage
    {33996, "list-add"},             // add to a cluster
    {141, "folder-network"},         // the servers root and a server group in the tree
    {142, "network-server"},         // a connected server in the tree
    {143, "network-offline"},        // a disconnected server in the tree
    {183, "network-server"},         // a server in its third state in the tree
    {188, "folder-network"},         // the servers root in lists
    {190, "network-server"},         // a connected server in lists
    {191, "network-server"},         // a server in its third state in lists
    {192, "network-offline"},        // a disconnected server in lists
    {33922, "network-connect"},      // the general page's header of a logged-in server
    {33923, "network-disconnect"},   // the general page's header of a server not logged in
    {33750, "document-save-as"},     // save a server's log
    {33770, "edit-copy"},            // copy a server's log
    {33771, "edit-find"},            // search a server's log
    {157, "folder"},                 // a targets list in the tree
    {193, "folder"},                 // a targets list in lists
    {184, "folder"},                 // a devices list in the tree
    {189, "folder"},                 // a devices list in lists
    {194, "network-connect"},        // the initiators folder in lists
    {34101, "object-group"},         // the clusters folder in the tree
    {33990, "object-group"},         // a cluster and its servers folder in the tree
    {34100, "object-group"},         // a cluster and its servers folder in lists
    {34118, "drive-multidisk"},      // a cluster's storages folder in the tree
    {34120, "drive-multidisk"},      // a cluster's storages folder in lists
    {34117, "drive-multidisk"},      // a clustered storage in the tree
    {34119, "drive-multidisk"},      // a clustered storage in lists
    {33915, "drive-multidisk"},      // a clustered storage page's header
    {34113, "object-group"},         // the clusters root page's link that creates a cluster
    {33956, "folder"},               // a target group in the tree
    {260, "network-wired"},          // a target in the tree
    {33949, "network-wired"},        // a target page's header
    {133, "network-wired"},          // the header of the target page below a targets list
    {354, "dialog-warning"},         // a target with a device in trouble
    {395, "network-wired"},          // a target in a plug-in's first state
    {33355, "network-wired"},        // a target in a plug-in's second state
    {33822, "network-wired"},        // a target in a plug-in's third state
    {34105, "list-remove"},          // remove a server from its cluster
    {34104, "object-ungroup"},       // remove a cluster
    {33700, "folder-new"},           // add an empty target
    {388, "drive-harddisk"},         // create a volume
    {387, "edit-clear-all"},         // format a volume
    {408, "list-add"},               // add an event rule
    {409, "document-edit"},          // change an event rule
    {412, "list-remove"},            // remove an event rule
    {391, "dialog-error"},           // an event rule taking errors
    {392, "dialog-warning"},         // an event rule taking warnings
    {393, "dialog-information"},     // an event rule taking information
    {403, "mail-send"},              // an event rule that sends e-mail
    {405, "utilities-log-viewer"},   // an event rule that adds to the system log
    {407, "text-x-log"},             // an event rule that writes a text file
    {414, "run-build"},              // an event rule of a kind the server describes
    {33727, "insert-link"},          // attach devices to a target
    {33728, "remove-link"},          // detach a device from its target
    {33850, "backup"},               // back up every device
    {33851, "document-revert"},      // restore every device
    {269, "preferences-system-network"},  // the server's interfaces
    {33997, "computer"},             // the client side's interfaces
    {271, "network-server"},         // the server side's interfaces and authentication
    {34107, "network-wired"},        // the client's location, the server's binding
    {34116, "transform-scale"},      // extend a clustered storage
    {33398, "emblem-success"},       // an active connection in a properties pane
    {34139, "emblem-ok-symbolic"},   // a mirrored device whose storage is working properly
    {31887, "network-offline"},      // a replication partner that is down
    {33951, "list-add"},             // add a replica
    {33966, "network-server"},       // the replication manager's window
    {33967, "folder-new"},           // the groups manager's new group
    {33968, "document-edit"},        // the groups manager's edit
    {33969, "edit-delete"},          // the groups manager's delete
    {33399, "emblem-error"},         // a connection that is down
    {195, "drive-harddisk"},         // the add-device wizard's hard disk group, small
    {199, "drive-harddisk"},         // the same, large
    {196, "drive-optical"},          // its optical drive group, small
    {200, "drive-optical"},          // the same, large
    {198, "drive-removable-media"},  // its tape group, small
    {201, "drive-removable-media"},  // the same, large
    {282, "folder"},                 // a group choice of the wizards' switch lists
    {283, "drive-harddisk"},         // a device choice and a header of the switch lists
    {398, "dialog-warning"},         // a wizard label's or radio item's warning
    {399, "dialog-error"},           // a wizard label's or radio item's error
    {351, "dialog-information"},     // a wizard label's or radio item's information
    {423, "dialog-warning"},         // a page information bar's warning
    {425, "dialog-warning"},         // a page information bar's call for attention
    {424, "dialog-error"},           // a page information bar's error
    {33661, "drive-harddisk"},       // a local disk of a Hyper-V server
    {33663, "cpu"},                  // a Hyper-V server's processors
    {33664, "view-process-system"},  // a Hyper-V server's processor usage
    {33666, "media-flash"},          // a Hyper-V server's memory
    {33950, "dialog-password"},      // a target's CHAP permissions panel
    {33630, "dialog-question"},      // the choice of a synchronisation's source
    {155, "network-connect"},        // a target's iSCSI sessions panel
    {33938, "go-up"},                // collapse a target's panel
    {33937, "go-down"},              // expand a target's panel
    {277, "computer"},               // an initiator's session
    {278, "computer"},               // a session of the backup product's initiator
    {279, "network-server"},         // a session of a mirror partner
    {33935, "network-disconnect"},   // disconnect and ban an initiator
    // The server configuration page's tasks, lists and the events page's toolbar.
    {31888, "preferences-desktop-notification"},  // the pop-up options task
    {273, "network-wired"},          // the network task
    {272, "network-workgroup"},      // the iSNS task
    {300, "configure"},              // the advanced settings task
    {301, "preferences-desktop-notification-bell"},  // the event notifications task
    {31890, "network-connect"},      // the iSCSI boot task
    {34156, "run-build"},            // the experimental features task
    {379, "network-wired"},          // the appliance's network task
    {380, "drive-harddisk"},         // the appliance's storage task
    {381, "drive-harddisk"},         // an appliance disk
    {382, "emblem-mounted"},         // a mounted volume
    {383, "emblem-unmounted"},       // a volume not mounted
    {386, "dialog-warning"},         // a volume without a file system
    {341, "network-limited"},        // an interface kept for listening, not active
    {33939, "go-previous"},          // the previous day's events
    {33941, "go-jump-today"},        // today's events
    {33940, "go-next"},              // the next day's events
    // The Standard and Tools toolbars' large buttons.
    {225, "application-exit"},       // exit
    {226, "view-refresh"},           // refresh
    {325, "network-connect"},        // connect
    {326, "network-disconnect"},     // disconnect
    {223, "list-add"},               // add a server
    {257, "list-add"},               // the servers root page's Add Server task
    {221, "list-remove"},            // remove a server
    {224, "document-new"},           // add a device, plain and advanced
    {31889, "edit-delete"},          // the remove button as Remove Target
    {222, "edit-delete"},            // the remove button as Remove Device
    {350, "help-contents"},          // help
    {33911, "tools"},                // deploy the appliance
    {34111, "configure"},            // the NAS configuration tool
    {34112, "transform-scale"},      // the converter
    {238, "folder"},                 // a folder of the image browser
    {239, "go-previous"},            // the image browser's Back
    {240, "folder-new"},             // the image browser's New Folder
    {241, "folder-open"},            // an image folder of the image browser's tree
    {242, "drive-harddisk"},         // a disk of the image browser's tree
    {251, "drive-harddisk"},         // a disk of the wizards' device lists
    {252, "drive-optical"},          // an optical drive of the wizards' device lists
    {253, "drive-removable-media"},  // a tape library's slot of the wizards' lists
    {254, "edit-delete"},            // the image browser's Delete
    {33874, "application-x-raw-disk-image"},  // an image file of the image browser
    {33877, "drive-harddisk"},       // a disk tile of the image browser
    {33878, "drive-harddisk"},       // a disk tile of an image folder's disk
    // The snapshot manager: its toolbar, its rows (a local snapshot's icon, then a replica's)
    // and its panel.
    {33846, "camera-photo"},         // create a snapshot
    {33849, "media-mount"},          // mount a snapshot
    {33848, "merge"},                // merge two snapshots
    {33847, "edit-delete"},          // delete a snapshot
    {34125, "view-calendar-timeline"},  // the snapshot schedule
    {33965, "camera-photo"},         // the snapshot manager's window
    {427, "chronometer"},            // a snapshot being created
    {34150, "chronometer"},
    {426, "dialog-error"},           // a snapshot whose creation failed
    {34151, "dialog-error"},
    {429, "edit-delete"},            // a snapshot being deleted
    {34152, "edit-delete"},
    {431, "process-working"},        // a snapshot being mounted
    {34153, "process-working"},
    {432, "emblem-mounted"},         // a mounted snapshot
    {34154, "emblem-mounted"},
    {428, "document-import"},        // a snapshot of type 4
    {33821, "document-import"},
    {433, "edit-copy"},              // a snapshot of type 8
    {34149, "edit-copy"},
    {418, "camera-photo"},           // any other snapshot
    {34147, "folder-sync"},
    {434, "emblem-locked"},          // a protected snapshot
    {33401, "network-server"},       // a backup server's row
    {33402, "network-server"},
    {33404, "folder-database"},      // a backup server's storage pools
    {33405, "drive-harddisk"},       // a storage pool in lists
    {33934, "drive-harddisk"},       // a storage pool's row
    {33406, "computer"},             // a virtual machine, a job
    {33407, "computer"},
    {33408, "cpu"},                  // a Hyper-V server
    {33933, "folder-network"},       // the Hyper-V servers group
    {33667, "network-workgroup"},    // ESX servers
    {33668, "folder-remote"},        // the Xen servers
    {33421, "folder-tar"},           // the backup root and its servers folder
    {33431, "folder-tar"},
    {33930, "folder-tar"},           // the archives folder
    {33696, "package-x-generic"},    // a base image
    {33929, "media-floppy"},         // an increment
    {33912, "go-next"},              // expand a snapshot's children
    {33913, "go-down"},              // collapse them
    // The backup server's general page: its picture and its tasks.
    {33694, "network-server-database"},
    {33418, "network-server-database"},  // the backup infrastructure's picture
    {258, "network-connect"},        // connect, configure the storage pool
    {259, "network-disconnect"},     // disconnect
    {33829, "document-save"},        // the backup wizard
    {33830, "document-revert"},      // the restore wizard
};

}  // namespace

std::span<const ui::ThemeIconName> ConsoleThemeIcons() { return kThemeIcons; }

void UseConsoleThemeIcons() { ui::ResourceIcons().UseThemeNames(kThemeIcons); }
