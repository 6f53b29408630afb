import { Settings } from 'lucide-react';
import { getState, update, useT } from '../shell/store';

/** Swaps Chinese and English; its caption names the other language ("EN" or "中文"). */
export function LanguageSwitch() {
  const t = useT();
  return (
    <button
      id="language-button"
      className="btn-secondary"
      onClick={() => update({ language: getState().language === 'zh' ? 'en' : 'zh' })}
    >
      <Settings size={15} />
      {t('layout.language')}
    </button>
  );
}
