import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { App } from './shell/App';
import { start } from './shell/onboarding';
import { watchTabDataLoad } from './shell/tabDataLoad';
import './theme/styles.css';

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
watchTabDataLoad();
void start();
