// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The numbers the client and the network engine agree on: the dispatch identifiers of each
// engine object's members, the event interfaces with their events, and the download states.
// Both sides take them from here.
//
// Members from 100 on were added to the first contract: sharing, reachability, richer results,
// downloads by SHA-1, and the node mode the headless peer and the tests use.

// The root object.
namespace CoreMember {
inline constexpr int32_t Connect = 3;
// Completes later: Connected stays true until it has.
inline constexpr int32_t Disconnect = 4;
inline constexpr int32_t NetworkObject = 5;
inline constexpr int32_t CacheObject = 6;
// Objects the client fetches and holds but never calls.
inline constexpr int32_t Held7 = 7;
inline constexpr int32_t Connected = 8;
inline constexpr int32_t PrefsObject = 9;
inline constexpr int32_t SearchObject = 10;
inline constexpr int32_t DownloadObject = 11;
inline constexpr int32_t Held12 = 12;
inline constexpr int32_t ClientName = 16;
inline constexpr int32_t ClientVersion = 17;
// "1.0.2.6": without its dots, a decimal number.
inline constexpr int32_t Version = 18;
inline constexpr int32_t Held21 = 21;
inline constexpr int32_t VendorCode = 22;
inline constexpr int32_t Held23 = 23;
// Node mode: connect to one peer "a.b.c.d:port"; the port listened on (0 when not listening).
inline constexpr int32_t ConnectTo = 100;
inline constexpr int32_t ListenPort = 101;
} // namespace CoreMember

// Preferences, all property puts except ScanningShares.
namespace PrefsMember {
// The two fixed preferences the client sets to 4 and 6: the ultrapeers to stay connected to,
// and the connection attempts made at once.
inline constexpr int32_t TargetUltrapeers = 29;
inline constexpr int32_t ConcurrentAttempts = 30;
inline constexpr int32_t DownloadsPath = 33;
inline constexpr int32_t MaxDownloads = 45;
// Kilobytes a second, single precision.
inline constexpr int32_t MaxKbpsDownloads = 49;
inline constexpr int32_t PartialsPath = 62;
// Node mode: act as an ultrapeer; listen on "a.b.c.d:port"; refill an empty host cache from the
// bootstrap seeds; an ultrapeer's wait for hits per hop of a dynamic query, in milliseconds;
// the upload slots one address may hold; whether loopback addresses are held to the limits
// on what one address may hold, as others are (off: local test networks on 127.0.0.1); whether
// links may run over TLS (taken on the listening port, offered to hosts that take it; put
// before the listening address); the waits in seconds after bootstrap rounds that reached no
// cache, "5,15,300" (the last repeated; "" for the usual ones).
inline constexpr int32_t ActAsUltrapeer = 100;
inline constexpr int32_t ListenAddress = 101;
inline constexpr int32_t Bootstrap = 103;
inline constexpr int32_t HopWait = 104;
inline constexpr int32_t UploadSlotsPerAddress = 105;
inline constexpr int32_t LimitLoopbackAddresses = 110;
inline constexpr int32_t TlsLinks = 111;
inline constexpr int32_t BootstrapRetries = 112;
// Sharing: the folder shared ("" for none), the upload bandwidth in KB/s for all uploads
// together, how many uploads run at once, and listening once connected.
inline constexpr int32_t SharedFolder = 102;
inline constexpr int32_t MaxKbpsUploads = 106;
inline constexpr int32_t MaxUploads = 107;
inline constexpr int32_t ListenWhenConnected = 108;
// A method: whether the shared folder is still being read and hashed.
inline constexpr int32_t ScanningShares = 109;
// Whether the folders beneath the shared folder are shared too (put before the folder).
inline constexpr int32_t ShareSubfolders = 113;
// Whether the node sends searches again by itself (a wishlist with active wishes): the
// handshakes of connections made from then on say X-Requeries: true instead of false.
inline constexpr int32_t Requeries = 114;
} // namespace PrefsMember

// The connection to the network.
namespace NetworkMember {
inline constexpr int32_t ConnectedNodes = 15;
// Whether hosts outside cannot connect to us; the address they see us at ("a.b.c.d:port", ""
// while unknown); our push proxies one a line; the pushes they accepted for our downloads.
inline constexpr int32_t Firewalled = 100;
inline constexpr int32_t ExternalAddress = 101;
inline constexpr int32_t PushProxies = 102;
inline constexpr int32_t ProxiedPushes = 103;
// Why the network is not reached yet (NetworkStatus), and the seconds until the host caches are
// asked again (-1 when no round is ahead). A change of either raises a change event.
inline constexpr int32_t Status = 104;
inline constexpr int32_t SecondsToNextRound = 105;
// A host ("a.b.c.d:port") the user named: kept in the host cache, first among the ultrapeers and
// cleared of earlier failures, and dialled at once while the network is connected.
inline constexpr int32_t AddHost = 106;
} // namespace NetworkMember

// The host caches; each takes the full path of its file.
namespace CacheMember {
inline constexpr int32_t LoadHosts = 1;
inline constexpr int32_t LoadUltrapeers = 2;
inline constexpr int32_t LoadWebCaches = 3;
inline constexpr int32_t SaveHosts = 5;
inline constexpr int32_t SaveUltrapeers = 6;
inline constexpr int32_t SaveWebCaches = 7;
// The same members by list, in the order hosts, ultrapeers, web caches.
inline constexpr int32_t Load[3] = {LoadHosts, LoadUltrapeers, LoadWebCaches};
inline constexpr int32_t Save[3] = {SaveHosts, SaveUltrapeers, SaveWebCaches};
} // namespace CacheMember

// Searches and their results.
namespace SearchMember {
inline constexpr int32_t Start = 1;
inline constexpr int32_t End = 2;
// Stops gathering; the search stays valid and Continue gathers more.
inline constexpr int32_t Stop = 7;
inline constexpr int32_t FileName = 10;
inline constexpr int32_t FileSize = 11;
inline constexpr int32_t Hosts = 13;
// Downloads a result; answers the DownloadID.
inline constexpr int32_t Download = 16;
inline constexpr int32_t Continue = 36;
// Of a result: its SHA-1 as "urn:sha1:<base32>" ("" when unknown), the hosts offering it one a
// line, the bit rate in kbit/s and the length in seconds (0 when unknown).
inline constexpr int32_t Sha1Urn = 100;
inline constexpr int32_t HostList = 101;
inline constexpr int32_t BitRate = 102;
inline constexpr int32_t Seconds = 103;
// Browses a host "a.b.c.d:port": a search whose results are its shared files.
inline constexpr int32_t Browse = 104;
// Of a result, what the hits' metadata told of its song: the album, the track number (0 when
// unknown), the year and the genre ("" when unknown).
inline constexpr int32_t Album = 105;
inline constexpr int32_t Track = 106;
inline constexpr int32_t Year = 107;
inline constexpr int32_t Genre = 108;
// Downloads a result into a folder under the downloads folder ("Artist/Album"; each part is
// made safe as a file name); answers the DownloadID.
inline constexpr int32_t DownloadInto = 109;
// Of a result: the album's track count when a hit told it ("7/12"), 0 when unknown.
inline constexpr int32_t TrackTotal = 110;
// Of a result, the song's artist and title as the hits' metadata told them ("" when none did):
// a file named "track03.mp3" still belongs to its album.
inline constexpr int32_t Artist = 111;
inline constexpr int32_t Title = 112;
} // namespace SearchMember

// Downloads.
namespace DownloadMember {
inline constexpr int32_t Ids = 1;
inline constexpr int32_t State = 2;
// The file's name, without a folder.
inline constexpr int32_t FileName = 4;
inline constexpr int32_t Received = 5;
inline constexpr int32_t Size = 6;
inline constexpr int32_t HostsKnown = 7;
inline constexpr int32_t HostsActive = 11;
// Bytes a second.
inline constexpr int32_t Rate = 13;
inline constexpr int32_t SecondsLeft = 14;
// Housekeeping after the client took a completed file; nothing is read back.
inline constexpr int32_t ForgetCompleted = 16;
// Resumes a paused download. The resume raises no event of its own: the client sets the row
// itself, and OnUpdate follows with the next progress and, at the latest, with the completion
// (at once for one that completed while paused).
inline constexpr int32_t Resume = 17;
// Pauses a download: no event is raised for it until it is resumed.
inline constexpr int32_t Pause = 18;
// Removes a download (paused first) and its partial file.
inline constexpr int32_t Remove = 19;
inline constexpr int32_t FindMoreHosts = 21;
// The playable path of the incomplete file.
inline constexpr int32_t PartialPath = 38;
// Starts a download by SHA-1 (urn, name, size), as a magnet link names a file; the download's
// SHA-1 as "urn:sha1:..." ("" when unknown).
inline constexpr int32_t StartByUrn = 100;
inline constexpr int32_t Sha1Urn = 101;
// Of a download a source holds in its queue: the place the source gave (0 when it did not say),
// the source "a.b.c.d:port" ("" when none does), and the seconds until it is asked again (-1
// when not known).
inline constexpr int32_t QueuePosition = 102;
inline constexpr int32_t QueueHost = 103;
inline constexpr int32_t SecondsToNextTry = 104;
// The folder under the downloads folder the file lands in, "/" between its parts ("" for the
// downloads folder itself).
inline constexpr int32_t Folder = 105;
} // namespace DownloadMember

// The events of Network; every event's first argument is a NodeID, or a NetworkID for the
// packet events of the second kind.
namespace NetworkEvent {
inline constexpr const char* Iid = "{7468213E-010E-4EC6-A17D-642E909BA7EC}";
inline constexpr int32_t OnChange = 1;
inline constexpr int32_t OnPacketIncoming = 2;
inline constexpr int32_t OnPacketOutgoing = 3;
inline constexpr int32_t OnAuthenticate = 4;
inline constexpr int32_t OnChallenge = 5;
inline constexpr int32_t OnPacketIncoming2 = 6;
inline constexpr int32_t OnPacketOutgoing2 = 7;
} // namespace NetworkEvent

// The events of Search; each carries the SearchID first.
namespace SearchEvent {
inline constexpr const char* Iid = "{E2032EC2-A9AC-4ED7-9BDB-EBECACF076F2}";
inline constexpr int32_t OnUpdate = 1;
inline constexpr int32_t OnResult = 2;
inline constexpr int32_t OnRefresh = 3;
inline constexpr int32_t OnBrowseUpdate = 4;
inline constexpr int32_t OnProgress = 5;
inline constexpr int32_t OnPaused = 6;
} // namespace SearchEvent

// The events of Download.
namespace DownloadEvent {
inline constexpr const char* Iid = "{0BE385A3-85A5-4722-B677-68DAE891FF21}";
inline constexpr int32_t OnUpdate = 1;
} // namespace DownloadEvent

// What NetworkMember::Status answers. NoNetwork: the last round of host caches reached none,
// as no name resolved or no route led to them (or the system says it is offline); CachesSilent:
// caches were reached but none answered with hosts; NoHostsKnown: the host cache is empty and
// the web caches are not asked (the Bootstrap preference is off).
enum class NetworkStatus : int32_t {
    NotConnecting = 0,
    LookingForHosts = 1,
    NoNetwork = 2,
    CachesSilent = 3,
    Connected = 4,
    NoHostsKnown = 5
};

// What DownloadMember::State answers. Queued waits for a slot or a source; DiskFull and
// NotWritable could not write the file and wait for a resume.
enum class DownloadState : int32_t {
    Pending = 0,
    Receiving = 1,
    Paused = 2,
    Queued = 3,
    DiskFull = 4,
    NotWritable = 5,
    Complete = 9
};
