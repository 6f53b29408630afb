// The update actions that the start-up, the header, the settings tab and the update window start.
import { APP_VERSION } from '../config';
import { errorMessage } from '../shell/format';
import { post } from '../shell/store';
import { updateCheck, updateInstall } from './client';
import { getUpdateState, setUpdateState } from './state';

/** Started once when the page starts: stores the info, posts nothing, opens nothing. */
export function startBackgroundUpdateCheck(): void {
  void updateCheck().then((info) => setUpdateState({ info }));
}

/** The header's and the settings tab's check: the check, then the update window. */
export async function checkForUpdates(): Promise<void> {
  setUpdateState({ checking: true });
  post('info', 'update.checking');
  const info = await updateCheck();
  setUpdateState({ info, windowOpen: true });
  if (info.updateAvailable) post('quantum', 'update.found', { version: info.latestVersion });
  else post('success', 'update.current', { version: APP_VERSION });
  setUpdateState({ checking: false });
}

export function openUpdateWindow(): void {
  setUpdateState({ windowOpen: true });
}

export function closeUpdateWindow(): void {
  setUpdateState({ windowOpen: false });
}

/** Opens the release's download page in the system browser (the shell sends new windows there). */
function openDownloadPage(): void {
  const url = getUpdateState().info?.downloadUrl ?? '';
  if (url !== '') window.open(url, '_blank');
}

/** The update window's install button. */
export async function installUpdate(): Promise<void> {
  setUpdateState({ installing: true, progress: 1 });
  post('info', 'update.fetching');
  let way: 'native' | 'browser';
  try {
    way = await updateInstall((progress) => setUpdateState({ progress }));
  } catch (e) {
    console.error('Native update failed, falling back to browser download:', errorMessage(e));
    setUpdateState({ installing: false, progress: 0 });
    post('warning', 'update.fellBack');
    openDownloadPage();
    return;
  }
  if (way === 'browser') {
    setUpdateState({ progress: 100, installing: false });
    post('success', 'update.browser');
    openDownloadPage();
  }
  // "native": the program is restarting into the new release.
}
