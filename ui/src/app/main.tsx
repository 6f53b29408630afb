import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import '../theme/styles.css';
import { App } from './App';
import { start } from './onboarding/flow';
import { watchTabDataLoad } from './tabDataLoad';
import { registerTabLoaders } from './tabs';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
registerTabLoaders();
watchTabDataLoad();
void start();
