#pragma once

// Which cloud back ends this build talks to, decided once at start-up from the build settings
// TAVIX_CLOUD_PROJECT_ID and TAVIX_CLOUD_API_KEY (CMake cache variables): neither set means the
// local back end (accounts and documents in "cloud-local.db" beside the application's database);
// both set and well-formed means the cloud project's services over REST; anything else leaves
// the cloud not ready with a text naming the setting. Nothing here touches the network.

#include "core/cloud/cloud_bootstrap.h"

#include <QString>
#include <optional>

namespace tavix::cloud {

struct CloudProject {
    QString projectId;
    QString apiKey;
};

// What the two settings choose: a project, none (the local back end), or the failure.
struct CloudChoice {
    std::optional<CloudProject> project;
    std::optional<QString> error;
};
CloudChoice chooseCloud(const QString &projectId, const QString &apiKey);

// Starts the cloud client for these settings: sets CloudBootstrap's app, or fails with the
// choice's error.
CloudBootstrap::Initializer cloudInitializer(QString projectId, QString apiKey);

// Installs the initializer for the settings this program was built with.
void useBuildCloudSettings();

} // namespace tavix::cloud
