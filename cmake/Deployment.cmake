# Deployment values compiled into the app. The defaults point at the local cloud
# (tools/devcloud and the Authentication emulator); a production build overrides them.
set(KORVANE_FIREBASE_API_KEY "demo-api-key" CACHE STRING "Firebase web API key (identifies the project)")
set(KORVANE_FIREBASE_APP_ID "1:000000000000:web:0000000000000000000000" CACHE STRING "Firebase app id")
set(KORVANE_FIREBASE_SENDER_ID "000000000000" CACHE STRING "Firebase messaging sender id")
set(KORVANE_FIREBASE_PROJECT_ID "demo-korvane" CACHE STRING "Firebase project id")
set(KORVANE_FIREBASE_AUTH_DOMAIN "demo-korvane.firebaseapp.com" CACHE STRING "Firebase auth domain")
set(KORVANE_FIREBASE_STORAGE_BUCKET "demo-korvane.appspot.com" CACHE STRING "Firebase storage bucket")
set(KORVANE_FIREBASE_MEASUREMENT_ID "G-0000000000" CACHE STRING "Firebase measurement id")
set(KORVANE_AUTH_EMULATOR_HOST "127.0.0.1:9099" CACHE STRING "Authentication emulator host; empty for the live service")
set(KORVANE_FIRESTORE_HOST "127.0.0.1:8090" CACHE STRING "Firestore REST host; empty for the live service")
set(KORVANE_PUBLIC_BUCKET_URL "http://127.0.0.1:8090/file/korvane-public" CACHE STRING "Base URL of the public bucket")
set(KORVANE_PAYMENT_URL "http://127.0.0.1:8090/v1/payments/stk-push" CACHE STRING "Backend STK push URL")
set(KORVANE_UPLOAD_TOKEN_URL "http://127.0.0.1:8090/v1/auth/b2-token" CACHE STRING "Backend upload-token URL")
