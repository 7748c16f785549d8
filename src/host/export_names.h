// The eleven export names the host looks up, as GBK bytes. The plugin defines them and the
// substitute host resolves them from this one list.
#pragma once

#define RAZI_EXPORT_INIT "Bee_\xb3\xf5\xca\xbc\xbb\xaf"                     // Bee_初始化
#define RAZI_EXPORT_ENABLE "Bee_\xb2\xe5\xbc\xfe\xb1\xbb\xc6\xf4\xd3\xc3"   // Bee_插件被启用
#define RAZI_EXPORT_DISABLE "Bee_\xb2\xe5\xbc\xfe\xb1\xbb\xbd\xfb\xd3\xc3"  // Bee_插件被禁用
#define RAZI_EXPORT_UNLOAD "Bee_\xb2\xe5\xbc\xfe\xb1\xbb\xd0\xb6\xd4\xd8"   // Bee_插件被卸载
#define RAZI_EXPORT_SETTINGS "Bee_\xb2\xe5\xbc\xfe\xc9\xe8\xd6\xc3"         // Bee_插件设置
#define RAZI_EXPORT_GROUP_MESSAGE \
  "Bee_\xca\xd5\xb5\xbd\xc8\xba\xc1\xc4\xcf\xfb\xcf\xa2"  // Bee_收到群聊消息
#define RAZI_EXPORT_PRIVATE_MESSAGE \
  "Bee_\xca\xd5\xb5\xbd\xcb\xbd\xc1\xc4\xcf\xfb\xcf\xa2"  // Bee_收到私聊消息
#define RAZI_EXPORT_NORMAL_EVENT \
  "Bee_\xca\xd5\xb5\xbd\xcd\xa8\xb3\xa3\xca\xc2\xbc\xfe"  // Bee_收到通常事件
#define RAZI_EXPORT_CHANNEL_MESSAGE \
  "Bee_\xca\xd5\xb5\xbd\xc6\xb5\xb5\xc0\xcf\xfb\xcf\xa2"  // Bee_收到频道消息
#define RAZI_EXPORT_CHANNEL_DIRECT \
  "Bee_\xca\xd5\xb5\xbd\xc6\xb5\xb5\xc0\xcb\xbd\xd0\xc5"  // Bee_收到频道私信
#define RAZI_EXPORT_CHANNEL_EVENT \
  "Bee_\xca\xd5\xb5\xbd\xc6\xb5\xb5\xc0\xca\xc2\xbc\xfe"  // Bee_收到频道事件
