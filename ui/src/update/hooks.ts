// The update actions that the shell, the header, the settings tab and the update window start.
import { APP_VERSION } from '../config';
import { post } from '../shell/store';
import { foundButNotInstallable, updateCheck, updateInstall } from './client';
import { getUpdateState, setUpdateState } from './state';

/** Started once when the page starts: stores the info, posts nothing, opens nothing. */
export function startBackgroundUpdateCheck(): void {
  void updateCheck().then((info) => setUpdateState({ info }));
}

/** The header's and the settings tab's check: the check, then the update window. */
export async function checkForUpdates(): Promise<void> {
  setUpdateState({ checking: true });
  post('info', '正在连接云端节点检测版本更新...', 'Connecting to cloud node to check for updates...');
  const info = await updateCheck();
  setUpdateState({ info, windowOpen: true });
  if (info.updateAvailable) {
    post(
      'quantum',
      '发现新版本 v' + info.latestVersion + '，已就绪',
      'New release v' + info.latestVersion + ' found and ready',
    );
  } else {
    post('success', '当前已是最新版本 (v' + APP_VERSION + ')', 'Current client is up to date (v' + APP_VERSION + ')');
  }
  setUpdateState({ checking: false });
}

export function openUpdateWindow(): void {
  setUpdateState({ windowOpen: true });
}

export function closeUpdateWindow(): void {
  setUpdateState({ windowOpen: false });
}

/** Opens a page in the system browser: the shell sends new-window requests there. */
function openInBrowser(url: string): void {
  window.open(url, '_blank');
}

/** The update window's install button. */
export async function installUpdate(): Promise<void> {
  // A found release that this program cannot put in place is not fetched at all, so nothing
  // says so: the download page opens at once.
  if (!foundButNotInstallable()) {
    setUpdateState({ installing: true, progress: 1 });
    post('info', '正在从安全节点拉取并校验签名安装包...', 'Fetching and verifying the signed update package...');
  }
  let way: 'native' | 'browser';
  try {
    way = await updateInstall((progress) => setUpdateState({ progress }));
  } catch (e) {
    console.error('Native update failed, falling back to browser download:', e instanceof Error ? e.message : e);
    setUpdateState({ installing: false, progress: 0 });
    post('warning', '自动安装失败，已回退到官网下载', 'Auto-install failed, falling back to the website download');
    const url = getUpdateState().info?.downloadUrl ?? '';
    if (url !== '') openInBrowser(url);
    return;
  }
  if (way === 'browser') {
    setUpdateState({ progress: 100, installing: false });
    post('success', '已打开官网下载页，请安装后重启客户端', 'Opened the download page. Install, then restart the client');
    const url = getUpdateState().info?.downloadUrl ?? '';
    if (url !== '') openInBrowser(url);
  }
  // "native": the program is restarting into the new release.
}
