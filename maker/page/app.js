// The maker page: form checks, icon picker, Preview and Create, toasts,
// the about box and the update prompt. Runs once, when the document is ready.
$(function () {
    "use strict";

    // ---- State ----

    const debug = false;

    // Filled in by the build from the same constants the native side uses,
    // so the page and the update check can never disagree.
    const makerWebsiteUrl = "@VELLMARK_WEBSITE_URL@";
    const programVersion = "@VELLMARK_VERSION@";

    let appIconUserFilePath = "";
    let appIconUserFilePathUrl = "";

    let checkingForUpdates = false;
    let infoBox = null;
    let downloadBox = null;

    // Taken by init: the shell's page-side functions, Metro's toast and the form elements.
    let openDialog = null;
    let invoke = null;
    let convertFileSrc = null;
    let createToast = null;
    let appNameInput = null;
    let appUrlInput = null;
    let appIconUser = null;

    const namePattern = /^[a-zA-Z ]*$/;
    const urlPattern = /^(https?):\/\/[^\s/$.?#].\S*$/i;
    // A user name before the host: a password would end up in files others read.
    const signInPattern = /^[a-z]+:\/\/[^/?#]*@/i;

    // The form rules in the order they are checked; the first that fails is shown.
    const inputRules = [
        { fails: (name) => name === "", message: "Name cannot be empty" },
        { fails: (name) => !namePattern.test(name), message: "Only characters and spaces are allowed for the name" },
        { fails: (name) => name.length > 50, message: "The name can be at most 50 characters long" },
        { fails: (name, url) => url === "", message: "URL cannot be empty" },
        {
            fails: (name, url) => new TextEncoder().encode(url).length > 4096,
            message: "The URL can be at most 4096 characters long",
        },
        {
            fails: (name, url) => !urlPattern.test(url),
            message: "You did not enter a valid URL, make sure it starts with http:// or https://",
        },
        { fails: (name, url) => signInPattern.test(url), message: "The URL cannot hold a user name or password" },
    ];

    const aboutBoxContent =
        '<p class="text-center text-bold">Vellmark v' + programVersion + "</p>" +
        "<p>* Name can only contain characters and spaces</p>" +
        "<p>* URL should be valid, starting with http:// or https://</p>" +
        "<p>* Icon should be a *.png file preferably 1024x1024 px</p>" +
        '<p class="text-center text-italic">Made by the Vellmark team, 2026<br>' +
        '<a id="website_link" href="#">' + makerWebsiteUrl + "</a></p>" +
        '<p class="text-center">' +
        '<button id="updates_button" class="button info rounded">Check for Updates</button></p>';

    const updatePromptContent =
        '<p class="text-center text-bold">Update Available</p>' +
        '<p class="text-center">' +
        '<button id="download_update_button" class="button info rounded">Download Update</button></p>';

    // ---- Helpers ----

    function log(message) {
        if (debug) {
            console.log(message);
        }
    }

    function showAlertToast(message, delay, distance) {
        createToast(message, null, null, "alert", { timeout: delay, distance: distance });
    }

    function showNormalToast(message, delay, distance) {
        createToast(message, null, null, "success", { timeout: delay, distance: distance });
    }

    window.log = log;
    window.showAlertToast = showAlertToast;
    window.showNormalToast = showNormalToast;

    // Both fields are taken exactly as typed: nothing is trimmed.
    function validateInput() {
        const name = appNameInput.val();
        const url = appUrlInput.val();
        const broken = inputRules.find((rule) => rule.fails(name, url));
        if (broken !== undefined) {
            showAlertToast(broken.message, 2500, 150);
            return false;
        }
        if (appIconUserFilePath === "") {
            appIconUserFilePath = "default";
        }
        return true;
    }

    // Only the scheme and the host name are case-insensitive: user info, port,
    // path, query and fragment stay exactly as typed.
    function normaliseAddress(address) {
        const parts = /^([a-z][a-z0-9+.-]*:\/\/)([^/?#]*)([\s\S]*)$/i.exec(address);
        if (parts === null) {
            return address;
        }
        const authority = parts[2];
        const userInfo = authority.slice(0, authority.lastIndexOf("@") + 1);
        const hostAndPort = authority.slice(userInfo.length);
        // A port follows the last colon that is not inside an IPv6 literal.
        const colon = hostAndPort.lastIndexOf(":");
        const host = colon > hostAndPort.lastIndexOf("]") ? hostAndPort.slice(0, colon) : hostAndPort;
        return parts[1].toLowerCase() + userInfo + host.toLowerCase() + hostAndPort.slice(host.length) + parts[3];
    }

    function checkForUpdates() {
        if (checkingForUpdates) {
            return;
        }
        checkingForUpdates = true;
        invoke("check_for_updates", {})
            .then(
                function (answer) {
                    if (answer === true) {
                        // Close first: closing a box removes every overlay on the page.
                        Metro.infobox.close(infoBox);
                        downloadBox = Metro.infobox.create(updatePromptContent, "default");
                    } else {
                        showNormalToast("No update available", 4000, 150);
                    }
                },
                function (reason) {
                    // The check itself failed: that is not "up to date".
                    showAlertToast("Could not check for updates", 2500, 150);
                    log(reason);
                }
            )
            .finally(function () {
                // Also after a rejected call, so the button keeps working.
                checkingForUpdates = false;
            });
    }

    function openWebLinkInBrowser(url) {
        invoke("open_web_link", { url: url }).then(log);
    }

    // ---- Handlers ----

    // Reloading would lose the form; Shift+R ("R") is let through on purpose.
    function onKeyDown(event) {
        if (debug) {
            return;
        }
        if (event.key === "F5" || (event.key === "r" && (event.ctrlKey || event.metaKey))) {
            event.preventDefault();
        }
    }

    function onContextMenu(event) {
        if (!debug) {
            event.preventDefault();
        }
    }

    function onSelectIconClick() {
        openDialog({ multiple: false, filters: [{ name: "Image", extensions: ["png"] }] }).then(function (path) {
            if (path === null) {
                return;
            }
            appIconUserFilePath = path;
            appIconUserFilePathUrl = convertFileSrc(path);
            appIconUser.attr("src", appIconUserFilePathUrl);
        });
    }

    function onPreviewClick() {
        if (!validateInput()) {
            return;
        }
        invoke("open_preview_window", {
            name: appNameInput.val(),
            url: normaliseAddress(appUrlInput.val()),
        }).then(log, log);
    }

    function onCreateClick() {
        if (!validateInput()) {
            return;
        }
        invoke("create_app", {
            name: appNameInput.val(),
            url: normaliseAddress(appUrlInput.val()),
            icon: appIconUserFilePath,
        }).then(function (answer) {
            if (answer === true) {
                showNormalToast("App created successfully in your Downloads folder", 4000, 150);
            } else {
                showAlertToast("Something went wrong creating your app", 2500, 150);
            }
        });
    }

    function onInfoClick() {
        infoBox = Metro.infobox.create(aboutBoxContent, "default");
    }

    function onDownloadUpdateClick() {
        Metro.infobox.close(downloadBox);
        invoke("download_update").then(log);
    }

    function onWebsiteLinkClick() {
        openWebLinkInBrowser(makerWebsiteUrl);
    }

    // ---- Start ----

    function initUI() {
        $("#app_icon_input_button").on("click", onSelectIconClick);
        $("#app_preview_button").on("click", onPreviewClick);
        $("#app_create_button").on("click", onCreateClick);
        $("#app_info").on("click", onInfoClick);
        // These live inside info boxes, which come and go.
        $(document).on("click", "#updates_button", checkForUpdates);
        $(document).on("click", "#download_update_button", onDownloadUpdateClick);
        $(document).on("click", "#website_link", onWebsiteLinkClick);
    }

    function init() {
        const shell = window.vellmark;
        openDialog = shell.dialog.open.bind(shell.dialog);
        invoke = shell.invoke.bind(shell);
        convertFileSrc = shell.convertFileSrc.bind(shell);
        createToast = Metro.toast.create.bind(Metro.toast);

        appNameInput = $("#app_name_input");
        appUrlInput = $("#app_url_input");
        appIconUser = $("#app_icon_user");
        appUrlInput.attr("placeholder", makerWebsiteUrl);
        if (debug) {
            appNameInput.val("Sample App");
            appUrlInput.val(makerWebsiteUrl);
        }

        document.addEventListener("keydown", onKeyDown);
        document.addEventListener("contextmenu", onContextMenu);
        initUI();
    }

    init();
});
