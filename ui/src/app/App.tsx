import { lazy, Suspense } from 'react';
import { useShell } from '../shell/store';
import { Onboarding } from './onboarding';

// The start-up page carries only the onboarding card; the main layout loads with the unlock.
const MainLayout = lazy(() => import('./MainLayout').then((m) => ({ default: m.MainLayout })));

export function App() {
  return useShell().unlocked ? (
    <Suspense fallback={null}>
      <MainLayout />
    </Suspense>
  ) : (
    <Onboarding />
  );
}
