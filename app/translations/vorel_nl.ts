<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="nl_NL">
<context>
    <name>AboutDialog</name>
    <message>
        <source>Source &amp; full license</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>AppSettings</name>
    <message>
        <source>System</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CompatNoticeBanner</name>
    <message>
        <source>This file uses deprecated Runel features — it may target an older version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Dismiss</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use Runel 0.14</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download Runel 0.14</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DeveloperSettingsView</name>
    <message>
        <source>Live Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rendering engine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Release Notes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show “What&apos;s New” Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Opens the What&apos;s New window that normally appears once after an update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runel %1 is selected — the preview renders with %2. Display-list engines need the latest compiler.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Downloader</name>
    <message>
        <source>the file is too large</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the server redirected to an address that isn&apos;t secure</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>Show Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Find</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Previous Match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Next Match</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replace All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No matches</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GeneralSettingsView</name>
    <message>
        <source>Language</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Translations were generated with the help of AI — send feedback about them to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Takes effect after Vorel restarts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restart Vorel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ripple on click</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bloom a soft ripple from the point you click in the preview.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Diagnostics</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore library warnings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hide warnings coming from imported library packages (e.g. @preview/…). Warnings in your own files and all errors are still shown.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Runel Compiler</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Older compilers are downloaded on demand. The latest is built in and powers autocomplete, jump-to-source, and the preview regardless of the selected version.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vorel checks for updates in the background, about once a day, and asks before installing. Turn on automatic install to apply updates silently.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically check for updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Automatically download and install updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check for Updates Now</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HoverCircleButton</name>
    <message>
        <source>Close Tab</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LookSettingsView</name>
    <message>
        <source>BETA</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editor Typography</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Monospaced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Font</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Theme</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Animated caret</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rounded selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line numbers</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show word count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Check spelling while typing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Vim key bindings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modal editing with the common vim commands. The current mode (Normal, Insert, Visual) shows in the editor&apos;s bottom bar.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Auto-close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typing Sounds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plays a key sound as you type — pick your machine.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sound</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 pt</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NamespaceRow</name>
    <message>
        <source>1 package</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forget this namespace (keeps your files)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Forget Namespace</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>NavigatorMenus</name>
    <message>
        <source>Show in File Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in New Tab</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lock Preview to This File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlock Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New File from Clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Folder from Selection</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Duplicate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PackageLibrary</name>
    <message>
        <source>Enter a namespace name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>“%1” isn’t a valid namespace (letters, digits, _ or -).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The namespace “@%1” is already registered.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PackageRow</name>
    <message>
        <source>Delete the downloaded package</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Import Spec</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show in File Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PackagesSettingsView</name>
    <message>
        <source>Online packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Downloaded automatically when you `#import &quot;@preview/…&quot;`. Download one ahead of time by spec:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>@preview/brisq:0.3.1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No @preview packages downloaded yet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Local packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Register a folder as a namespace. A folder containing `my_libs/&lt;version&gt;/`, registered as `personal`, imports as `@personal/my_libs:&lt;version&gt;`. Removing only forgets the mapping — your files stay put.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>namespace (optional)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link Folder…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No namespaces registered yet</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Panels</name>
    <message>
        <source>This operation cannot be undone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PdfExport</name>
    <message>
        <source>Export Failed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The document couldn’t be compiled to PDF. Fix any errors and try again.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreviewPane</name>
    <message>
        <source>Compiling…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fix the errors in the document to see the preview.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Can’t render preview</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreviewSyncButton</name>
    <message>
        <source>Follow editing in preview — right-click to choose when it follows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync on edits only</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sync with caret position</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PreviewToolbar</name>
    <message>
        <source>Page %1 of %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlock zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fit to window (click again to lock)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Double-click to edit zoom</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Export PDF (Ctrl+E)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Click to jump to a page</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Return preview to the main window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open preview in a separate window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unlock Preview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Lock Preview to This File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>of %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProjectWindowView</name>
    <message>
        <source>Hide or show the sidebar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No File Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select a file in the sidebar to start editing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not Supported</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This file format is not supported. Please select a .rnl file, a PDF, or an image.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live preview on — click to pause</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Live preview off — click to resume</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>No problems</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 problems — open Problems</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No problems.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunelCompilerListView</name>
    <message>
        <source>Built-in</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selected</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Download</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete this downloaded compiler</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunelVersion</name>
    <message>
        <source>The current Runel compiler. Recommended.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>For documents that only build on an early Runel. Only the built-in default fonts are available, jump from preview to editor does not work.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compile with an older release for documents that don&apos;t build on the latest.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>General</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Editor</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packages</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Developer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Settings</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SidebarView</name>
    <message>
        <source>Using an old Runel compiler (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This document is compiled with Runel %1, not the latest. Change it in Settings ▸ General ▸ Runel Compiler.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SmoothPageView</name>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SymbolSearchView</name>
    <message>
        <source>Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search symbols</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No symbols match.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Handwriting recognizer not installed yet.
Draw mode is a preview.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Draw a symbol to find its name.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TabItemView</name>
    <message>
        <source>No File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close Tab</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ThemeSampleView</name>
    <message>
        <source>#let </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>answer </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>= </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>42</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>*Runel* </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>is awesome!</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TypingSoundPlayer</name>
    <message>
        <source>Off</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Soft</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Creamy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retro computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Typewriter</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VorelTextView</name>
    <message>
        <source>Cut</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WordCountLabel</name>
    <message>
        <source>%1 words</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Workspace</name>
    <message>
        <source>“%1” was changed on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This file was modified by another application while you were editing it. Keep your edits (they&apos;ll overwrite the on-disk version when saved), or reload the version on disk and discard your edits?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Keep My Edits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reload from Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message numerus="yes">
        <source>Delete %n Items</source>
        <translation type="unfinished">
            <numerusform></numerusform>
            <numerusform></numerusform>
        </translation>
    </message>
</context>
</TS>
